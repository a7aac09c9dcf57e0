// The command line: modes, values, and what counts as a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/CommandLine.h"
#include "app/CommandLineErrors.h"
#include "cli/CliExitCodes.h"
#include "texts/TextWrap.h"

namespace {

// Runs argument lists through ParseCommandLine and checks either the CommandLine it fills or the
// message it gives. Most tests are tables: each row goes through Parse with a new CommandLine and
// error string, so no row sees what an earlier one set. Two tests walk CommandLineOptions()
// instead and hold ChildArguments, UsageText and BashCompletionScript to that table, so a new
// option is checked without a new row. The last test hands the parser's English message to
// CommandLineErrorText and compares the German and French results.
bool Parse(const std::vector<std::string>& args, CommandLine& cmd, std::string* error) {
  // The program's name takes argv[0], so a row lists only what follows it on the command line. The
  // empty row still gives an argc of 1.
  std::vector<std::string> storage = {"zozi-upgrade"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings held by storage, so storage must be complete before this
  // loop: a string added later could move them all and leave argv dangling.
  for (std::string& s : storage) argv.push_back(s.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error);
}

struct CommandLineCase {
  std::vector<std::string> args;
  bool ok;
  // Compared only for accepted rows. In a rejected row it has no effect, as with --cli
  // --pakage=p.ppu, which names Window.
  CommandLine::Mode mode;
  std::string error;  // part of the message when !ok
};

TEST(CommandLine, ModesAndUsageErrors) {
  using M = CommandLine::Mode;
  // Neighbouring rows mark out one rule. "2x" shows that a number with trailing characters is
  // refused, not read as 2. --device --settings is refused while --device=--odd is accepted, so
  // only the joined form can carry a value that begins with --. --dev is not taken as short for
  // --device, it only earns the hint.
  const CommandLineCase cases[] = {
      {{}, true, M::Window, ""},
      {{"--cli", "--device", "0071000123", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--cli", "--device", "0071000123"},
       false,
       M::Cli,
       "--cli needs --device ID (or --all) and --package FILE"},
      {{"--cli", "--all", "--model", "710", "--jobs", "4", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--cli", "--all", "--device", "0071000123", "--package", "p.ppu"},
       false,
       M::Cli,
       "--all and --device exclude each other"},
      {{"--cli", "--device", "a", "--model", "710", "--package", "p.ppu"},
       false,
       M::Cli,
       "--model goes with --all"},
      {{"--cli", "--all", "--jobs", "0", "--package", "p.ppu"},
       false,
       M::Cli,
       "--jobs needs a whole number from 1 to 4096"},
      {{"--cli", "--all", "--jobs", "2x", "--package", "p.ppu"},
       false,
       M::Cli,
       "--jobs needs a whole number from 1 to 4096"},
      {{"--list", "--all"},
       false,
       M::List,
       "--all, --model, --jobs and several --device go with --package FILE, with or without --cli"},
      {{"--all", "--package", "p.ppu", "--jobs", "2"}, true, M::Window, ""},
      {{"--cli", "--via", "shell"}, false, M::Cli, "--via takes window or cli"},
      {{"--cli", "--package"}, false, M::Cli, "option --package needs a value"},
      // The value forgotten: the next option is not taken for it.
      {{"--cli", "--device", "--settings", "x.conf", "--package", "p.ppu"},
       false,
       M::Cli,
       "option --device needs a value (--settings is an option; write --device=VALUE for a value that begins "
       "with --)"},
      {{"--cli", "--device=--odd", "--package=p.ppu"}, true, M::Cli, ""},
      {{"--cli", "--device", "X", "--package", "p.ppu", "--", "--json"},
       false,
       M::Cli,
       "unexpected argument --json"},
      {{"--cli", "--json=yes"}, false, M::Cli, "option --json takes no value"},
      {{"--devcie", "X"}, false, M::Window, "unknown option --devcie (did you mean --device?)"},
      {{"--cli", "--pakage=p.ppu"},
       false,
       M::Window,
       "unknown option --pakage=p.ppu (did you mean --package?)"},
      {{"--dev"}, false, M::Window, "unknown option --dev (did you mean --device?)"},
      {{"-x"}, false, M::Window, "unknown option -x"},
      {{"--reset-terminal", "0071000123"}, true, M::Cli, ""},
      {{"--language", "de", "--list"}, true, M::List, ""},
      {{"--language", "it"}, false, M::Window, "--language takes de, fr or en"},
      {{"--bash-completion"}, true, M::Completion, ""},
      {{"--list", "--json"}, true, M::List, ""},
      {{"--history"}, true, M::History, ""},
      {{"--frobnicate"}, false, M::Window, "unknown option --frobnicate"},
      {{"-platform", "offscreen"}, true, M::Window, ""},
      {{"--help"}, true, M::Help, ""},
      {{"-l"}, true, M::List, ""},
      {{"-V"}, true, M::Version, ""},
      {{"--cli", "-q", "--device", "X", "--package", "p.ppu"}, true, M::Cli, ""},
      {{"--list", "--quiet"}, false, M::List, "--quiet goes with --cli"},
      {{"--support-report", "report.txt"}, true, M::SupportReport, ""},
      {{"--support-report"}, false, M::Window, "option --support-report needs a value"},
  };
  for (const CommandLineCase& c : cases) {
    CommandLine cmd;
    std::string error;
    // EXPECT, not ASSERT, so the rows after a failing one still run. The number printed is the
    // row's argument count, which several rows share.
    EXPECT_EQ(Parse(c.args, cmd, &error), c.ok) << c.args.size();
    // An accepted row is checked for its mode alone. A rejected row must match the whole message,
    // so any change of wording in the parser has to be made here too.
    if (c.ok)
      EXPECT_EQ(cmd.mode, c.mode);
    else
      EXPECT_EQ(error, c.error);
  }
}

// --history's choice of attempts: how many, whose, since when (UTC, kept as the history's
// time text).
TEST(CommandLine, TheHistoryIsChosenByCountTerminalAndTime) {
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
    // 0 means that no --limit was given. The parser refuses a typed 0, so the two cases cannot be
    // confused.
    long limit;
    // With --history, --all lifts the count and does not choose terminals, which is why it is
    // refused beside --limit.
    bool all;
    // The since text is expected in one full form whatever was typed: a date alone gets
    // T00:00:00Z, 09:41 becomes 09:41:00Z, and a blank between date and time becomes T. An hour of
    // 25 is refused, not carried into the next day.
    std::string terminal, since;
  } cases[] = {
      {{"--history"}, "", 0, false, "", ""},
      {{"--history", "--limit", "5", "--terminal", "0071000123"}, "", 5, false, "0071000123", ""},
      {{"--history", "--all", "--since", "2026-12-14"}, "", 0, true, "", "2026-12-14T00:00:00Z"},
      {{"--history", "--since=2026-12-14T09:41"}, "", 0, false, "", "2026-12-14T09:41:00Z"},
      {{"--history", "--since", "2026-12-14 09:41:07"}, "", 0, false, "", "2026-12-14T09:41:07Z"},
      {{"--history", "--since", "2026-12-14T09:41:07Z"}, "", 0, false, "", "2026-12-14T09:41:07Z"},
      {{"--history", "--since", "14.12.2026"},
       "--since takes a UTC date and time: 2026-12-14, 2026-12-14T09:41 or 2026-12-14T09:41:07Z",
       0,
       false,
       "",
       ""},
      {{"--history", "--since", "2026-12-14T25:00"},
       "--since takes a UTC date and time: 2026-12-14, 2026-12-14T09:41 or 2026-12-14T09:41:07Z",
       0,
       false,
       "",
       ""},
      {{"--history", "--limit", "0"}, "--limit needs a whole number of 1 or more", 0, false, "", ""},
      {{"--history", "--all", "--limit", "3"}, "--limit and --all exclude each other", 0, false, "", ""},
      {{"--history", "--device", "X"}, "--history names a terminal with --terminal ID", 0, false, "", ""},
      {{"--list", "--since", "2026-12-14"},
       "--limit, --terminal and --since go with --history",
       0,
       false,
       "",
       ""},
  };
  for (const auto& c : cases) {
    CommandLine cmd;
    std::string error;
    // The message uses args.back(), so a row must have at least one argument.
    ASSERT_EQ(Parse(c.args, cmd, &error), c.error.empty()) << c.args.back() << ": " << error;
    // Checked for accepted rows as well: a successful parse must leave the error empty.
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(cmd.limit, c.limit);
    EXPECT_EQ(cmd.all, c.all);
    EXPECT_EQ(cmd.terminal, c.terminal);
    EXPECT_EQ(cmd.since, c.since);
  }
}

TEST(CommandLine, SeveralTerminalsMakeAFleetRun) {
  struct Case {
    std::vector<std::string> args;
    bool fleet;
    // The --all row expects 0 here and still counts as a fleet, so the length of devices alone
    // does not tell a fleet from a single run.
    size_t devices;
  };
  const Case cases[] = {
      {{"--cli", "--device", "a", "--package", "p.ppu"}, false, 1},
      {{"--cli", "--device", "a", "--device", "b", "--package", "p.ppu"}, true, 2},
      {{"--cli", "--all", "--package", "p.ppu"}, true, 0},
  };
  for (const Case& c : cases) {
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse(c.args, cmd, &error)) << error;
    EXPECT_EQ(cmd.Fleet(), c.fleet) << c.args.size();
    EXPECT_EQ(cmd.devices.size(), c.devices);
  }
}

// Each terminal's run of a fleet gets every option that is handed on, whatever the parent
// was given; an option added to the table later is handed on without more code.
TEST(CommandLine, AFleetHandsEveryPassedOptionToEachRun) {
  for (const CommandLine::Option& option : CommandLineOptions()) {
    if (option.child != ChildUse::Passed) continue;
    const std::string name = std::string("--") + option.name;
    // The choices are words separated by blanks, and the first one is taken; with a single word,
    // find gives npos and substr returns it whole. An option with free text gets a value with
    // blanks in it, which must come through as one argument, unsplit and unquoted.
    const std::string value =
        option.choices != nullptr
            ? std::string(option.choices).substr(0, std::string(option.choices).find(' '))
            : "v a l";
    // The base is a complete fleet command line, since --cli alone would be refused. An option
    // marked Passed must therefore be valid beside --cli, --all and --package, or the parse below
    // fails.
    std::vector<std::string> args = {"--cli", "--all", "--package", "p.ppu", name};
    if (option.valueName != nullptr) args.push_back(value);
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse(args, cmd, &error)) << name << ": " << error;
    const std::vector<std::string> child = ChildArguments(cmd);
    // The value went in as a separate word but is expected back joined by "=". In that form a
    // value that begins with -- is not mistaken for an option.
    const std::string expected = option.valueName != nullptr ? name + "=" + value : name;
    // Only the presence of the argument is checked, not its place or what stands beside it.
    EXPECT_NE(std::find(child.begin(), child.end(), expected), child.end()) << name;
  }
  // What the parent does for all (and sets per terminal) is not handed on.
  CommandLine cmd;
  std::string error;
  ASSERT_TRUE(Parse({"--cli", "--all", "--jobs", "2", "--quiet", "--package", "p.ppu"}, cmd, &error))
      << error;
  // Empty means that --cli, --all and --package are left out too, not just --jobs and --quiet.
  EXPECT_TRUE(ChildArguments(cmd).empty());
}

TEST(CommandLine, TheHelpAndTheCompletionComeFromTheTable) {
  for (texts::Language language :
       {texts::Language::English, texts::Language::German, texts::Language::French}) {
    const std::string usage = UsageText(language);
    for (const OutcomeRow* entry : ExitCodeRows()) {
      char code[16];
      // The line break and the fixed width tie the match to the start of a row in the exit code
      // list: code 3 is searched as a line break, four blanks, 3 and two blanks. A 3 elsewhere in
      // the help does not count.
      std::snprintf(code, sizeof code, "\n  %3d  ", entry->exitCode);
      EXPECT_NE(usage.find(code), std::string::npos) << code;
    }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(texts::DisplayWidth(line), 79u) << line;
  }
  const std::string completion = BashCompletionScript();
  for (const CommandLine::Option& option : CommandLineOptions()) {
    const std::string name = std::string("--") + option.name;
    // The blank after the name keeps an option from being found through a longer one that starts
    // the same way. The comparison works both ways: a hidden option must be absent, any other must
    // be present.
    EXPECT_EQ(UsageText(texts::Language::English).find(name + " ") != std::string::npos, !option.hidden)
        << name;
    // No blank is added here, so a hidden option whose name begins a shown option's name would be
    // found and fail.
    EXPECT_EQ(completion.find(name) != std::string::npos, !option.hidden) << name;
  }
}

}  // namespace

namespace {

// Every error the parser gives, in each language: said in that language's words, the option
// names and values carried over, and no English wording left.
TEST(CommandLine, ErrorsAreSaidInTheRunsLanguage) {
  // The words standing for a value are translated as well: FILE becomes DATEI and FICHIER, VALUE
  // becomes WERT and VALEUR, while ID stays.
  const struct {
    std::vector<std::string> args;
    const char* german;
    const char* french;
  } cases[] = {
      {{"--devcie", "x"},
       "unbekannte Option --devcie (meinten Sie --device?)",
       "option inconnue --devcie (vouliez-vous dire --device ?)"},
      {{"--frobnicate"}, "unbekannte Option --frobnicate", "option inconnue --frobnicate"},
      {{"--cli=yes"}, "die Option --cli nimmt keinen Wert", "l'option --cli ne prend pas de valeur"},
      {{"--cli", "--device", "--settings", "x"},
       "die Option --device braucht einen Wert (--settings ist eine Option; schreiben Sie --device=WERT für "
       "einen Wert, der mit -- beginnt)",
       "l'option --device demande une valeur (--settings est une option ; écrivez --device=VALEUR pour une "
       "valeur qui commence par --)"},
      {{"--cli", "--device"},
       "die Option --device braucht einen Wert",
       "l'option --device demande une valeur"},
      {{"--jobs", "0"},
       "--jobs braucht eine ganze Zahl von 1 bis 4096",
       "--jobs demande un nombre entier de 1 à 4096"},
      {{"--quiet"}, "--quiet gehört zu --cli", "--quiet va avec --cli"},
      {{"--cli", "--device", "a"},
       "--cli braucht --device ID (oder --all) und --package DATEI",
       "--cli demande --device ID (ou --all) et --package FICHIER"},
      {{"--check", "--list"},
       "--check gehört zu --package DATEI und --device ID (oder --all)",
       "--check va avec --package FICHIER et --device ID (ou --all)"},
      {{"stray"}, "unerwartetes Argument stray", "argument inattendu stray"},
  };
  for (const auto& c : cases) {
    CommandLine cmd;
    std::string error;
    ASSERT_FALSE(Parse(c.args, cmd, &error)) << c.args.front();
    // The parser's message is itself the English text and must come back unchanged. It is also all
    // that the translation gets to work from, so a new wording in the parser must still be
    // recognised by CommandLineErrorText.
    EXPECT_EQ(CommandLineErrorText(error, texts::Language::English), error);
    EXPECT_EQ(CommandLineErrorText(error, texts::Language::German), c.german) << error;
    EXPECT_EQ(CommandLineErrorText(error, texts::Language::French), c.french) << error;
  }
  // Only the sentence around the command is translated; the command to type stays as it is.
  EXPECT_EQ(TryHelpText(texts::Language::German), "Versuchen Sie 'zozi-upgrade --help'.");
}

}  // namespace
