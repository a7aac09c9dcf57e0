#pragma once
// The reading of a command line that zozi-upgrade and ppu share: "--name value",
// "--name=value", short flags ("-q"), "--" before arguments that only look like options,
// and errors that name the nearest known option.
#include <string>
#include <vector>

namespace cmdline {

struct OptionName {
  std::string name;    // without the dashes: "device"
  char shortName = 0;  // 'l' for "-l", 0 for none
  bool takesValue = false;
};

struct Given {
  size_t option;      // index into the options given to Scan
  std::string value;  // empty for a flag
};

struct Scanned {
  std::vector<Given> options;  // in the order given
  std::vector<std::string> positional;
};

// False with `error` (one line, no program name) for an unknown option, a flag given a
// value, or a missing value. A value that begins with "--" counts as missing when it is given
// as the next word ("--device --settings x" means the ID was forgotten); "--device=--x"
// takes it as it is.
bool Scan(const std::vector<std::string>& args, const std::vector<OptionName>& options, Scanned* out,
          std::string* error);

// The known name closest to `word` (both without dashes), empty when none is near enough to
// be a likely typing error.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace cmdline
