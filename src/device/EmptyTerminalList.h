#pragma once
// What an empty terminal list says in itself: that no terminal was found and what to check.
#include <string>

// The line for the wizard on `step` with `rows` rows in its list, in the language of the
// string offset; empty while the list has rows or is not the page shown.
std::string EmptyTerminalListText(int step, int rows, int langOffset);
