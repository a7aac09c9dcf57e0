#pragma once
// A problem found before the wizard could start, shown in a message box of its own (the
// wizard's window is not open yet), in the user's language and with what to do.
#include <string>

#include "texts/StartupNotices.h"

// Makes the application object when none exists yet (and ends it again afterwards).
void ShowStartupProblemBox(int& argc, char** argv, texts::StartupProblem problem, const std::string& reason);
