#pragma once
// A transcript is a list of JSON lines. Repeated identical status polls are folded into
// one line with a count, so a minute of 5 ms polling stays readable.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

class Transcript {
 public:
  // Adds an event; `t` (virtual milliseconds) is put first.
  void Add(uint64_t t, nlohmann::json event);
  // The lines as text, one compact JSON object per line.
  std::vector<std::string> Lines() const;
  void Write(std::ostream& out) const;

 private:
  struct Entry {
    uint64_t t;
    nlohmann::json event;
    int count;
  };
  std::vector<Entry> m_entries;
};
