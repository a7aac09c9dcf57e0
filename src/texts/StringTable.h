#pragma once
// The three-language string table: English ids 96..193, German = id + 98, French = id + 196.
#include <cstdint>
#include <string>
#include <vector>

namespace texts {

struct StringEntry {
  int id;  // English id
  const char* english;
  const char* german;
  const char* french;
};

// Every entry of the table, ordered by English id.
const std::vector<StringEntry>& StringEntries();

// Text of a string id in the full range 96..389 (English id + language offset).
// Ids the table does not hold give an empty text.
std::string LoadString(int id);

// True when the id (96..389) names an entry of the table.
bool HasString(int id);

}  // namespace texts
