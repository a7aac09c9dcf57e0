#include "Args.h"

#include <cerrno>
#include <cstdlib>

bool Args::Parse(const std::vector<std::string>& argv, const std::set<std::string>& valued,
                 const std::set<std::string>& flags, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      m_positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (flags.count(name) != 0 && equals == std::string::npos) {
      m_flags.insert(name);
    } else if (valued.count(name) != 0) {
      if (equals != std::string::npos) {
        m_values[name].push_back(arg.substr(equals + 1));
      } else if (i + 1 < argv.size()) {
        m_values[name].push_back(argv[++i]);
      } else {
        *error = "option --" + name + " needs a value";
        return false;
      }
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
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

bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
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
  if (!ParseNumber(digits, (1ull << 31) / unit, &number)) return false;
  *value = number * unit;
  return true;
}
