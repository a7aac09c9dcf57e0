#pragma once
// Problems found before the wizard can start, told in the user's language with what to
// do. The reason itself (a file name, an error of the system) stays as the program found
// it and is set between the headline and the advice.
#include <string>

#include "texts/Language.h"

namespace texts {

enum class StartupProblem {
  NoKeys,       // no package key or public key set: the window opens, every package is refused
  KeysRefused,  // a key file cannot be used: the wizard does not start
  CannotStart,  // settings or terminal access unusable: the wizard does not start
};

struct StartupNotice {
  std::string caption;
  std::string text;
};

StartupNotice StartupProblemNotice(StartupProblem problem, const std::string& reason, Language language);

}  // namespace texts
