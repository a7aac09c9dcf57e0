#pragma once
// The command line's errors in the user's language. The parser words them in English (the
// text tests and scripts match); each wording is found here by its English form, with the
// option names and values it holds carried over.
#include <string>

#include "texts/Language.h"

std::string CommandLineErrorText(const std::string& english, texts::Language language);
// "Try 'zozi-upgrade --help'." in the language.
std::string TryHelpText(texts::Language language);
