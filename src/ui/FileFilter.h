#pragma once
// File-dialog filters come in the form "Description |pattern|Description |pattern||";
// Qt wants one "Description (patterns)" entry per filter, shown with HideNameFilterDetails.
#include <QStringList>
#include <string>

QStringList QtNameFilters(const std::string& filter);

// An initial file name that is only a wildcard ("*.ppu") names no file; the filter applies.
bool IsWildcardName(const std::string& name);
