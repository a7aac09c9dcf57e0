#pragma once
// The members of ppu pack: the catalog (given, or made from options) and one part per
// "File list" element, in the order the reader reads them.
#include <set>
#include <string>
#include <vector>

#include "Args.h"
#include "package/PackageWriter.h"

enum class CatalogResult { Ok, UsageError, Failed };

// The options of ppu pack that take a value.
std::set<std::string> PackCatalogOptions();

CatalogResult MembersFromArgs(const Args& args, std::vector<PpuMemberSource>* members, std::string* error);
