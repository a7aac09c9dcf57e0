#pragma once
// The package files a catalog text names, in the order the reader will read members for
// them: every element of every "File list" array, in document order. Used by the package
// tool to pack the right member for each element.
#include <optional>
#include <string>
#include <vector>

struct CatalogFileRef {
  std::optional<std::string> fileName;  // first text "File name" of the element
  std::optional<std::string> type;      // last text "Type" of the element
};

// False and `error` when the text is not JSON or not an object.
bool ListCatalogFiles(const std::string& catalogText, std::vector<CatalogFileRef>* files, std::string* error);
