/*
 * Sorts the words of a command line into known options, recorded by their index in the caller's
 * table, and positional arguments. Scan stops at the first word it cannot accept; for an unknown
 * option the message is built with the nearest name by edit distance. Nothing is kept between
 * calls, but results are appended to `out`, so after a failure it still holds what was read
 * before.
 */
#include "app/CommandLineScan.h"

#include <algorithm>

namespace cmdline {
namespace {

// Counts insertions, deletions and replacements with a single row: after round i, row[j] is the
// distance from the first i letters of `a` to the first j of `b`. Two swapped letters cost 2, so
// "hlep" is too far from "help" for a hint.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since it is the diagonal neighbour of the next column.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string UnknownOption(const std::string& arg, const std::vector<OptionName>& options) {
  std::vector<std::string> names;
  for (const OptionName& o : options) names.push_back(o.name);
  const size_t start = arg.find_first_not_of('-');
  // For "--devcie=7" the start is 2 and '=' is at 8, which leaves the 6 letters "devcie". Without
  // '=' the count is still huge and substr takes the rest.
  const std::string word =
      start == std::string::npos ? std::string() : arg.substr(start, arg.find('=') - start);
  const std::string nearest = NearestName(word, names);
  return "unknown option " + arg + (nearest.empty() ? std::string() : " (did you mean --" + nearest + "?)");
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& name : names) {
    // A word that begins a name ("--dev") is as near as a typing error.
    const size_t distance = name.rfind(word, 0) == 0 && word.size() >= 3 ? 1 : EditDistance(word, name);
    // Strictly nearer only, so the earlier name wins a tie.
    if (best.empty() || distance < bestDistance) best = name, bestDistance = distance;
  }
  // Two slips in a long name, one in a short one; beyond that the guess would mislead.
  const size_t allowed = word.size() >= 6 ? 2 : 1;
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

bool Scan(const std::vector<std::string>& args, const std::vector<OptionName>& options, Scanned* out,
          std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an argument, not an option, as is every word after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool longForm = arg[1] == '-';
    const size_t equals = longForm ? arg.find('=') : std::string::npos;
    const std::string name = longForm
                                 ? arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2)
                                 : std::string();
    size_t index = options.size();
    for (size_t k = 0; k < options.size(); ++k) {
      const bool match = longForm
                             ? options[k].name == name
                             : arg.size() == 2 && options[k].shortName != 0 && arg[1] == options[k].shortName;
      if (match) index = k;
    }
    if (index == options.size()) {
      *error = UnknownOption(arg, options);
      return false;
    }
    const OptionName& option = options[index];
    const std::string shown = longForm ? "--" + option.name : arg;
    if (!option.takesValue) {
      // "--json=" is refused too: the '=' alone counts as a value.
      if (equals != std::string::npos) {
        *error = "option " + shown + " takes no value";
        return false;
      }
      out->options.push_back({index, {}});
      continue;
    }
    if (equals != std::string::npos) {
      out->options.push_back({index, arg.substr(equals + 1)});
      continue;
    }
    // Only a double dash makes the next word an option here, so "--transcript -" gets its "-".
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
      *error = "option " + shown + " needs a value" +
               (i + 1 < args.size() ? " (" + args[i + 1] + " is an option; write " + shown +
                                          "=VALUE for a value "
                                          "that begins with --)"
                                    : std::string());
      return false;
    }
    out->options.push_back({index, args[++i]});
  }
  return true;
}

}  // namespace cmdline
