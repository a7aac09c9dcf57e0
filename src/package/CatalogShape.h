#pragma once
// Members of a catalog whose JSON type is not the one the reader expects. The reader
// never takes a value as another type: it passes over such a member, so a package can
// load with less than its author meant ("File list" written as a text installs nothing).
// The package tool names them.
#include <cstdint>
#include <string>
#include <vector>

// One line per member of another type, in document order; none for a text that is not JSON.
std::vector<std::string> CatalogShapeNotes(const std::vector<uint8_t>& text);
