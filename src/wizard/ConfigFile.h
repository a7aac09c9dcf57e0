#pragma once
// RAVUpgrade.ini: an optional file in the current directory naming package files to preselect.
#include <string>
#include <vector>

// 0 with the filtered content (bytes below 0x20 dropped); else the errno of the failed
// open or read, 1006 for a size outside 1..255 bytes, 13 when nothing was read.
int ReadIniFile(const std::string& path, std::string& text);

// Splits the filtered content at '.', skipping empty pieces, at most six, in lower case.
std::vector<std::string> SplitIniPieces(std::string text);

// The package file (name in the directory listing) that each piece names, compared in
// lower case without the four-character extension. Empty when a piece names none.
std::vector<std::string> MatchIniPieces(const std::vector<std::string>& pieces,
                                        const std::vector<std::string>& packageFiles);
