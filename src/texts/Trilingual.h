#pragma once
// A text of the program's own (beside the string table) in the three user-interface languages.
#include <string>
#include <vector>

#include "texts/Language.h"

namespace texts {

struct Trilingual {
  const char* english;
  const char* german;
  const char* french;
};

constexpr const char* Pick(const Trilingual& t, Language language) {
  switch (language) {
    case Language::German: return t.german;
    case Language::French: return t.french;
    case Language::English: break;
  }
  return t.english;
}

// `text` with "%1", "%2", ... replaced by the arguments in one pass: an argument that itself
// holds "%2" stays as it is. A placeholder without an argument stays too.
std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& arguments);

// `text` with the first `english` in it replaced by `own`; as it is without one.
std::string ReplaceSentence(const std::string& text, const std::string& english, const std::string& own);

}  // namespace texts
