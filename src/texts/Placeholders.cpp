#include "texts/Trilingual.h"

namespace texts {

std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& arguments) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const bool placeholder =
        text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
    // The argument count serves as "no match": "%3" with two arguments is copied unchanged.
    const size_t index = placeholder ? static_cast<size_t>(text[i + 1] - '1') : arguments.size();
    if (index < arguments.size()) {
      out += arguments[index];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReplaceSentence(const std::string& text, const std::string& english, const std::string& own) {
  std::string out = text;
  if (const size_t at = out.find(english); !english.empty() && at != std::string::npos)
    out.replace(at, english.size(), own);
  return out;
}

}  // namespace texts
