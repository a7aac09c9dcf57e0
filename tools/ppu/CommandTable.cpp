// ppu's commands in one table, and the bash completion written from it.
#include "PpuCommands.h"

// Holds pointers to the command constants, so building the table never depends on those objects
// being constructed already. The order here is also the order in which the completion script lists
// the names.
const std::vector<const PpuCommand*>& PpuCommandTable() {
  static const std::vector<const PpuCommand*> kCommands = {&kKeygenCommand, &kMkpartCommand, &kPackCommand,
                                                           &kInspectCommand, &kUnpackCommand};
  return kCommands;
}

std::string PpuBashCompletionScript() {
  std::string names, cases;
  for (const PpuCommand* c : PpuCommandTable()) {
    names += std::string(names.empty() ? "" : " ") + c->name;
    std::string valued, flags;
    for (const std::string& o : c->valued) valued += (valued.empty() ? "--" : " --") + o;
    for (const std::string& o : c->flags) flags += (flags.empty() ? "--" : " --") + o;
    // One case arm per command: inspect gives inspect) valued="--key --public-key"; flags="--json"
    // ;; and so on. The names go between double quotes unescaped, so command and option names must
    // stay plain words.
    cases += std::string("    ") + c->name + ") valued=\"" + valued + "\"; flags=\"" + flags + "\" ;;\n";
  }
  // In the script the value test comes before the option test, so after --key files are offered,
  // not options. The spaces around $valued and $prev make it match whole words: --pub does not
  // pass for --public-key.
  return "# bash completion for ppu, written by the program from its command table\n"
         "_ppu() {\n"
         "  local cur prev words cword was_split\n"
         "  _init_completion -s || return\n"
         "  if [[ $cword -eq 1 ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         names +
         " --help --version -V\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  local valued=\"\" flags=\"\"\n"
         "  case \"${words[1]}\" in\n" +
         cases +
         "    *) return ;;\n"
         "  esac\n"
         "  # A value: most are files (keys, parts, packages); versions and numbers are typed.\n"
         "  if [[ \" $valued \" == *\" $prev \"* ]]; then\n"
         "    _filedir\n"
         "    return\n"
         "  fi\n"
         "  [[ $was_split == 1 ]] && return\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$valued $flags --help\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  _filedir\n"
         "}\n"
         "complete -F _ppu ppu\n";
}
