#pragma once
// Command-line options of one ppu command: "--name value", "--name=value", flags and
// positional arguments. Each command declares what it takes; anything else is an error.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Args {
 public:
  // `valued`: options that take a value (may repeat); `flags`: options without one.
  bool Parse(const std::vector<std::string>& argv, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string* error);

  bool Has(const std::string& name) const { return m_values.count(name) != 0 || m_flags.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;  // the last one given
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return m_positional; }

 private:
  std::map<std::string, std::vector<std::string>> m_values;
  std::set<std::string> m_flags;
  std::vector<std::string> m_positional;
};

// Numbers as users write them: decimal, or hexadecimal with "0x". False when not a number
// or above `max`.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value);

// A size with an optional K or M suffix (KiB, MiB).
bool ParseSize(const std::string& text, unsigned long long* value);
