#pragma once
// Backup files of a package's further parts. The file the user chose keeps the image taken
// before the first part, the terminal's original state; each further part writes its own.
#include <string>

// The first name "stem-N.ext" (N = 2, 3, ...) beside `chosen` that names no existing file,
// link or folder; "stem" and "ext" split the name part at its last '.' (a leading '.' is
// part of the stem). Empty when `chosen` is empty or no free name is found.
std::string FurtherBackupName(const std::string& chosen);
