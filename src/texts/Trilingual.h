#pragma once
// A text of the program's own (beside the string table) in the three user-interface languages.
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

}  // namespace texts
