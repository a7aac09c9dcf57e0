#pragma once
// A problem found before the wizard could start, shown in a message box of its own (the
// wizard's window is not open yet), in the user's language and with what to do.
#include <string>

#include "texts/StartupNotices.h"

// Needs the application object (ZOZIUpgradeApp in the program).
void ShowStartupProblemBox(texts::StartupProblem problem, const std::string& reason);
