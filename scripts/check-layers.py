#!/usr/bin/env python3
"""The floors of src/ hold: a folder includes only its own headers and those of the floors below.

Each floor is a library of its own (src/CMakeLists.txt) that links only the floors below; this
check reads the #include "..." lines of every source and header under src/ and names each one
that reaches a floor at or above its own. Exit status 1 when there is one.

    python3 scripts/check-layers.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

# Bottom floor first. The two device backends stand side by side above package/ (they read
# download files); neither includes the other.
FLOORS = [
    ["base"],
    ["texts"],
    ["device"],
    ["package"],
    ["device/sim", "device/usb"],
    ["install"],
    ["wizard"],
    ["cli"],
    ["scenario"],
    ["fleet"],
    ["ui"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def floor_of(path: str) -> str | None:
    """The floor a path under src/ belongs to: its longest known folder prefix."""
    parts = path.split("/")
    for length in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:length])
        if folder in RANK:
            return folder
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    src = root / "src"
    problems = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        name = file.relative_to(src).as_posix()
        own = floor_of(name)
        if own is None:
            problems.append(f"{name}: in no floor (add its folder to FLOORS in scripts/check-layers.py)")
            continue
        text = file.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if "/" not in target:
                continue  # a header beside the file
            floor = floor_of(target)
            if floor is None or floor == own:
                continue
            if RANK[floor] >= RANK[own]:
                line = text.count("\n", 0, match.start()) + 1
                where = "beside it" if RANK[floor] == RANK[own] else "above it"
                problems.append(f"src/{name}:{line}: includes {target}: {floor}/ is {where}, {own}/ may use "
                                f"only {', '.join(f for fs in FLOORS[:RANK[own]] for f in fs) or 'nothing'}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the floors", file=sys.stderr)
        return 1
    print("check-layers: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
