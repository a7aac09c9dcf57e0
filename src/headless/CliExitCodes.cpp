#include "headless/CliExitCodes.h"

const char* CliExitCodeTable() {
  return "Exit codes (--cli, --cli --reset-terminal, --list, --history):\n"
         "    0  installed and verified (--list: terminals listed)\n"
         "    1  the installation failed: the terminal reported an error or the versions differ\n"
         "    2  usage error: unknown option, missing value, --cli without --device or --package\n"
         "    3  not started: the start checks or the terminal refused the installation\n"
         "    4  installed, but the versions could not be read back to verify it\n"
         "    5  package refused: damaged, wrongly signed, renamed, or not for this terminal\n"
         "    6  the package file is missing or cannot be read\n"
         "    7  no terminal with that ID is attached (--list: no terminal at all)\n"
         "    8  settings, keys or device backend cannot be used\n"
         "    9  the terminal stopped answering; the run gave up after its time limit\n"
         "   10  another program is updating the terminal (it holds the terminal's lock)\n"
         "   11  installed and verified, but the installation history could not record it\n"
         "       (any other outcome keeps its code; an \"error\" event and stderr say it)\n"
         "  130  interrupted (Ctrl-C, SIGTERM, SIGHUP); during a transfer only after the part ended\n";
}
