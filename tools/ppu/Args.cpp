/*
 * Sorts a command line into valued options, flags and positional arguments, and converts numbers
 * and sizes written as text. Parse fills the three members that the accessors look up, so it has
 * to run first. The number helpers need no Args object; on bad text they return false and leave
 * the result untouched.
 */
#include "Args.h"

#include <cerrno>
#include <cstdlib>

#include "app/CommandLineScan.h"

bool Args::Parse(const std::vector<std::string>& argv, const std::set<std::string>& valued,
                 const std::set<std::string>& flags, std::string* error) {
  // The scanner reports each option as an index into this list, so its order must not change
  // before the loop below is done.
  std::vector<cmdline::OptionName> options;
  for (const std::string& name : valued) options.push_back({name, 0, true});
  for (const std::string& name : flags) options.push_back({name, 0, false});
  cmdline::Scanned scanned;
  if (!cmdline::Scan(argv, options, &scanned, error)) return false;
  for (const cmdline::Given& given : scanned.options) {
    const cmdline::OptionName& option = options[given.option];
    if (option.takesValue)
      m_values[option.name].push_back(given.value);
    else
      m_flags.insert(option.name);
  }
  m_positional = std::move(scanned.positional);
  return true;
}

std::optional<std::string> Args::Value(const std::string& name) const {
  const auto it = m_values.find(name);
  if (it == m_values.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> Args::Values(const std::string& name) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

// "0x" alone is too short to count as hexadecimal; read as decimal it stops at the "x" and is
// refused. A leading zero does not mean octal: "010" is 10.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  // strtoull does not clear errno, and an overflow is recognised by it below.
  errno = 0;
  const unsigned long long parsed = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || end == text.c_str() + (hex ? 2 : 0) || parsed > max) return false;
  *value = parsed;
  return true;
}

bool ParseSize(const std::string& text, unsigned long long* value) {
  if (text.empty()) return false;
  unsigned long long unit = 1;
  std::string digits = text;
  const char last = text.back();
  if (last == 'K' || last == 'k') unit = 1024;
  if (last == 'M' || last == 'm') unit = 1024ull * 1024;
  if (unit != 1) digits.pop_back();
  unsigned long long number = 0;
  // Dividing the limit by the unit keeps the product below from overflowing: "2048M" gives exactly
  // 2^31, "2049M" is refused.
  if (!ParseNumber(digits, (1ull << 31) / unit, &number)) return false;
  *value = number * unit;
  return true;
}
