/*
 * Only a to z change, whatever the locale; bytes of multi-byte characters pass through as they
 * are.
 */
#include "base/UpperCopy.h"

#include <algorithm>

std::string UpperCopy(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}
