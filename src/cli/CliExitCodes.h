#pragma once
#include <string>
#include <vector>

#include "install/Outcomes.h"
#include "texts/Trilingual.h"

// The exit codes with their meanings for --help, from the outcome table (the manual page's
// list is checked against it).
std::string CliExitCodeTable(texts::Language language = texts::Language::English);
