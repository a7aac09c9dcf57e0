#!/usr/bin/env python3
"""Checks that README.md, docs/ and the manual pages are true when tried.

- Every relative link leads to a file of the tree, every tree path named in backticks
  exists (placeholders in capitals aside).
- Every option the documents give to zozi-upgrade or ppu is one the program's --help names.
- Every command line of a code block and of the manual pages' examples is run, in document
  order, in a scratch folder with simulated terminals and keys of its own, and must end with
  exit status 0. Lines that change the system, need root, a display, a real terminal or a
  full build are left out by the table SKIPPED below, with the reason; a line that is neither
  run nor left out fails the check, so a new command gets one or the other.
- The manual's exit-code list names exactly the codes of the program's own table (--help), and
  its order for several terminals is the table's.
- The manual pages render without "...." (a sentence's full stop after an ellipsis).

Usage: python3 scripts/check-docs.py [BUILD_DIR]   (default build/ci; the programs must be built)
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = ["README.md"] + sorted(
    os.path.join("docs", name) for name in os.listdir(os.path.join(ROOT, "docs")) if name.endswith(".md"))
# The package tool's examples first: they make the keys and the package the others use.
MAN_PAGES = ["data/man/ppu.1", "data/man/zozi-upgrade.1"]

# Command lines left out, by their first words, and why.
SKIPPED = [
    ("sudo ", "changes the system as root"),
    ("bash scripts/", "a script of the tree that CI runs itself"),
    ("cmake ", "a full build; scripts/package.sh builds the same"),
    ("cd build/", "part of the build above"),
    ("export DEB_BUILD_MAINT_OPTIONS", "part of the build above"),
    ("echo 'SUBSYSTEM", "writes a udev rule as root"),
    ("lsusb", "needs a real terminal"),
    ("umockdev-record", "records a real terminal"),
    ("docker ", "needs a container engine and a real terminal"),
    ("mkdir recording", "part of the recording above"),
    ("mkdir -p ~/", "sets up the user's own folder (the check's own settings stand in)"),
    ("install -m", "sets up the user's own folder (the check's own settings stand in)"),
    ("cat >> ~/", "sets up the user's own folder (the check's own settings stand in)"),
]
# Lines of a code block that are no command: a file's content, output.
NOT_COMMANDS = re.compile(r"^(build/|[A-Z][A-Za-z]+=|SUBSYSTEM==|zozi-upgrade: |\"|\{|\}|CONF$|  )")

TERMINAL_ID = "0012345678"
PLACEHOLDERS = {"ID": TERMINAL_ID}

failures = []


def fail(text):
    failures.append(text)


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def check_links_and_paths():
    for doc in DOCS:
        text = read(doc)
        base = os.path.dirname(doc)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"^(https?:|mailto:|#)", target):
                continue
            if not os.path.exists(os.path.join(ROOT, base, target.split("#")[0])):
                fail(f"{doc}: link to {target}, which does not exist")
        for path in re.findall(r"`((?:tests|scripts|docs|data|bench|src|tools|fuzz|packaging)/[^`\s*]+)`", text):
            if re.search(r"[A-Z]{3,}|\.\.\.|…", path):
                continue  # NAME.json, BBB/DDD: placeholders
            if not os.path.exists(os.path.join(ROOT, path)):
                fail(f"{doc}: names {path}, which does not exist")


def unman(line):
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def code_lines():
    """(where, command) for every command line of a code block, joined over continuations."""
    for doc in MAN_PAGES + DOCS:
        lines = read(doc).split("\n")
        block, fence, joined, start = False, False, "", 0
        for number, line in enumerate(lines, 1):
            if doc.endswith(".1"):
                if line in (".nf",):
                    block = True
                    continue
                if line in (".fi",):
                    block = False
                    continue
                if not block:
                    continue
                line = unman(line)
            else:
                if line.lstrip().startswith("```"):
                    fence = not fence
                    block = fence and line.lstrip()[3:] in ("sh", "bash", "")
                    continue
                if not fence:
                    block = line.startswith("    ") and (not number > 1 or lines[number - 2].strip() == ""
                                                         or lines[number - 2].startswith("    "))
                    if not block:
                        continue
                    line = line[4:]
                elif not block:
                    continue
                else:
                    line = line.strip()
            if not joined:
                start = number
            if line.rstrip().endswith("\\") or line.rstrip().endswith("|"):
                joined += line.rstrip().rstrip("\\") + " "
                continue
            command, joined = (joined + line).strip(), ""
            if command and not NOT_COMMANDS.match(command):
                yield f"{doc}:{start}", re.sub(r"\s+#.*$", "", command)


def help_texts(bin_dir):
    def run(args):
        # English whatever the machine's locale: the documents are English.
        done = subprocess.run(args, capture_output=True, text=True, env=dict(os.environ, ZOZI_LANGUAGE_ID="0409"))
        return done.stdout + done.stderr
    texts = {"zozi-upgrade": run([os.path.join(bin_dir, "zozi-upgrade"), "--help"])}
    ppu_help = run([os.path.join(bin_dir, "ppu"), "--help"])
    listed = ppu_help.split("COMMANDS", 1)[-1].split("\n\n", 1)[0]
    commands = re.findall(r"^\s+([a-z]+)\s", listed, re.M)
    texts["ppu"] = ppu_help + "".join(run([os.path.join(bin_dir, "ppu"), c, "--help"]) for c in commands)
    return texts, commands


def check_options(helps):
    sources = [(doc, read(doc)) for doc in DOCS] + [(page, unman(read(page))) for page in MAN_PAGES]
    for doc, text in sources:
        mentions = re.findall(r"`((?:zozi-upgrade|ppu) [^`]*)`", text)
        mentions += [command for where, command in code_lines() if where.startswith(doc + ":")]
        if doc.endswith(".1"):
            mentions += [f"{os.path.basename(doc)[:-2]} {m}" for m in re.findall(r"^\.B[IR]? (--[a-z-]+)", text, re.M)]
        for mention in mentions:
            program = mention.split()[0]
            if program not in helps:
                continue
            for option in re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", mention):
                if not re.search(re.escape(option) + r"(?![a-z0-9-])", helps[program]):
                    fail(f"{doc}: {program} {option} is not an option of {program} (not in its --help)")


def check_exit_codes(helps):
    """The manual's EXIT STATUS list names the codes of the program's own table, no more, no fewer."""
    listed = helps["zozi-upgrade"].split("Exit codes", 1)[-1].split("\n\n", 1)[0]
    program = set(re.findall(r"^\s+(\d+)  ", listed, re.M))
    page = read("data/man/zozi-upgrade.1")
    section = page.split(".SH EXIT STATUS", 1)[-1].split("\n.PP", 1)[0]
    manual = set(re.findall(r"^\.B (\d+)$", section, re.M))
    if not program:
        fail("zozi-upgrade --help lists no exit codes")
    for code in sorted(program - manual, key=int):
        fail(f"data/man/zozi-upgrade.1: EXIT STATUS lacks {code}, which zozi-upgrade --help lists")
    for code in sorted(manual - program, key=int):
        fail(f"data/man/zozi-upgrade.1: EXIT STATUS names {code}, which zozi-upgrade --help does not list")
    # The order of several terminals, worst first, as the outcome table ranks them.
    help_order = re.search(r"worst first:\s+((?:\d+, )*\d+)", helps["zozi-upgrade"])
    page_order = re.search(r"worst\s+first: ((?:\d+, )*\d+)", page)
    if not help_order:
        fail("zozi-upgrade --help gives no order of the exit codes for several terminals")
    elif not page_order or page_order.group(1) != help_order.group(1):
        fail("data/man/zozi-upgrade.1: the order for several terminals is not zozi-upgrade --help's "
             f"({help_order.group(1)})")


def scratch_setup(work, bin_dir):
    """Settings with simulated terminals and the keys ppu's examples make, and the files the
    examples name."""
    # Terminal locks of its own: another check or test on this machine may run the same
    # simulated terminal IDs at the same time.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"),
               XDG_STATE_HOME=os.path.join(work, ".local/state"), LANG="C.UTF-8",
               ZOZI_UPGRADE_LOCK_DIR=work, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with open(os.path.join(ROOT, "data/demo/terminals.json"), encoding="utf-8") as f:
        terminals = json.load(f)
    # The examples name the terminal that can upload its firmware: they ask for backups.
    terminals["terminals"][1]["id"] = TERMINAL_ID
    # The simulated terminals run on the real clock here: no waits beyond what a test allows.
    for terminal in terminals["terminals"]:
        terminal.pop("timing", None)
        terminal.pop("pin", None)
    with open(os.path.join(work, "terminals.json"), "w", encoding="utf-8") as f:
        json.dump(terminals, f)
    config = os.path.join(work, ".config", "zozi-upgrade")
    os.makedirs(config)
    with open(os.path.join(config, "zozi-upgrade.conf"), "w", encoding="utf-8") as f:
        f.write(f"DeviceBackend=sim\nSimulationFile={work}/terminals.json\n"
                f"PackageKeyFile={work}/keys/package.key\nPackagePublicKeyFile={work}/keys/public.pem\n")
    shutil.copy(os.path.join(ROOT, "tests/scenarios/startup/welcome-confirmed.json"), os.path.join(work, "welcome.json"))
    os.symlink(os.path.join(ROOT, "tests"), os.path.join(work, "tests"))
    return env


def inline_commands():
    """(where, command) for every command of the programs named inline in the documents."""
    for doc in DOCS:
        for number, line in enumerate(read(doc).split("\n"), 1):
            for command in re.findall(r"`((?:zozi-upgrade|ppu) -[^`]*|ppu [A-Za-z]+ [^`]*)`", line):
                yield f"{doc}:{number}", command


def check_history_fields(work, env):
    """Every field --history --json prints is one docs/cli-json.md describes."""
    done = subprocess.run(["zozi-upgrade", "--history", "--json"], cwd=work, env=env, capture_output=True,
                          text=True, timeout=60)
    try:
        records = json.loads(done.stdout)
    except ValueError:
        fail(f"zozi-upgrade --history --json printed no JSON array: {done.stdout[:200]}")
        return
    if not records:
        fail("zozi-upgrade --history --json: no attempt recorded after the examples' installation")
    described = set(re.findall(r"`([A-Za-z0-9]+)`", read("docs/cli-json.md").split("--history --json")[-1]))
    fields = set()
    for record in records:
        fields |= set(record)
        for part in record.get("parts") or []:
            fields |= set(part)
    for field in sorted(fields - described):
        fail(f"docs/cli-json.md: the history field {field} is not described")


def needs_display(argv):
    return argv[0] == "zozi-upgrade" and not {"--cli", "--list", "-l", "--history", "--script", "--help",
                                             "--version", "-V", "--support-report", "--check"} & set(argv)


def run_commands(bin_dir, ppu_commands):
    work = tempfile.mkdtemp(prefix="zozi-docs-")
    try:
        env = scratch_setup(work, bin_dir)
        ran = 0
        for where, command in list(code_lines()) + [(w, c + " ") for w, c in inline_commands()]:
            inline = command.endswith(" ")
            command = command.strip()
            reason = next((why for start, why in SKIPPED if command.startswith(start)), None)
            if reason:
                print(f"  skipped  {where}: {command[:70]}  ({reason})")
                continue
            argv = shlex.split(command)
            if argv[0] not in ("zozi-upgrade", "ppu"):
                fail(f"{where}: a command the check neither runs nor leaves out: {command}")
                continue
            if needs_display(argv):
                print(f"  skipped  {where}: {command[:70]}  (opens the window)")
                continue
            variants = [argv]
            if "COMMAND" in argv:
                variants = [[c if a == "COMMAND" else a for a in argv] for c in ppu_commands]
            for variant in variants:
                variant = [PLACEHOLDERS.get(a, a) for a in variant]
                # An inline command stands alone: it runs in a fresh folder of its own.
                cwd = tempfile.mkdtemp(dir=work) if inline else work
                done = subprocess.run(variant, cwd=cwd, env=env, capture_output=True, text=True, timeout=120)
                ran += 1
                shown = " ".join(variant)
                if done.returncode == 2 and inline:
                    print(f"  fragment {where}: {shown[:90]}  (part of a command; its options are checked)")
                elif done.returncode != 0:
                    fail(f"{where}: `{shown}` ended with exit status {done.returncode}: "
                         f"{(done.stderr or done.stdout).strip()[-400:]}")
                else:
                    print(f"  ok       {where}: {shown[:90]}")
        check_history_fields(work, env)
        return ran
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_man_rendering():
    for page in MAN_PAGES:
        done = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", os.path.join(ROOT, page)],
                              capture_output=True, text=True)
        for line in done.stdout.split("\n"):
            if "...." in line:
                fail(f"{page}: renders four dots: {line.strip()}")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/ci"))
    bin_dir = tempfile.mkdtemp(prefix="zozi-docs-bin-")
    try:
        for program, path in (("zozi-upgrade", "src/zozi-upgrade"), ("ppu", "tools/ppu/ppu")):
            built = os.path.join(build, path)
            if not os.access(built, os.X_OK):
                print(f"check-docs: {built} is not built", file=sys.stderr)
                return 2
            os.symlink(built, os.path.join(bin_dir, program))
        check_links_and_paths()
        helps, ppu_commands = help_texts(bin_dir)
        check_options(helps)
        check_exit_codes(helps)
        check_man_rendering()
        ran = run_commands(bin_dir, ppu_commands)
    finally:
        shutil.rmtree(bin_dir, ignore_errors=True)
    if failures:
        print(f"FAILED ({len(failures)}):")
        for text in failures:
            print(f"  - {text}")
        return 1
    print(f"OK: documents checked, {ran} commands ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
