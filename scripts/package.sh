#!/usr/bin/env bash
# Builds the Debian packages and checks what is in them: every file in its place, the
# dependencies, the desktop entry, the AppStream metadata, the man pages, the maintainer
# scripts, and lintian (no error, no hardening tag). Exits non-zero on any failure, after a
# short summary.
# The packages come from a tree of their own, build/package: only the programs and files
# that are packaged (no tests, benchmarks or fuzz targets), compiled with the
# distribution's hardening flags as dpkg-buildflags gives them (fortify, stack protector,
# relro and bind-now, PIE). The tree is reused when it exists.
# ZOZI_BUILD_DIR names another build directory for it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ZOZI_BUILD_DIR:-build/package}
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cppflags=$(flags CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DZOZI_WERROR=ON \
  -DZOZI_BUILD_TESTS=OFF -DZOZI_BUILD_BENCH=OFF -DZOZI_FUZZ=OFF -DZOZI_SANITIZE=OFF \
  -DCMAKE_C_FLAGS="$cppflags $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$cppflags $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

build=$(cd "$build" && pwd)
out="$build/packages"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  echo "package.sh: cpack failed" >&2
  exit 1
}

failures=()
fail() { failures+=("$1"); }

# Which packages must exist: the package tool only once it has sources.
expected=(zozi-upgrade)
compgen -G "tools/ppu/*.cpp" >/dev/null && expected+=(zozi-ppu)

root="$scratch/root"
mkdir -p "$root"
declare -A debOf
for name in "${expected[@]}"; do
  debs=("$out"/"${name}"_*.deb)
  if [ ! -f "${debs[0]}" ] || [ ${#debs[@]} -ne 1 ]; then
    fail "$name: expected exactly one package file, found: ${debs[*]##*/}"
    continue
  fi
  debOf[$name]=${debs[0]}
  echo "== ${debs[0]##*/}"
  dpkg-deb -c "${debs[0]}" | awk '{print "  " $1, $2, $6}'
  dpkg-deb -x "${debs[0]}" "$root"
  # Files must belong to root and never be writable by others.
  if dpkg-deb -c "${debs[0]}" | awk '$2 != "root/root" || substr($1, 9, 1) == "w"' | grep -q .; then
    fail "$name: files not owned by root or writable by others"
  fi
done

# Every installed file must be packaged: an install rule without a packaged component
# would otherwise be left out silently.
DESTDIR="$scratch/installed" cmake --install "$build" --prefix /usr >/dev/null
(cd "$scratch/installed" && find . ! -type d | sed 's#^\./##' | sort) >"$scratch/installed.list"
(cd "$root" && find . ! -type d | sed 's#^\./##' | sort) >"$scratch/packaged.list"
while read -r missing; do
  fail "installed but in no package: /$missing"
done < <(comm -23 "$scratch/installed.list" "$scratch/packaged.list")

need() {  # need FILE [test-flag] : a file the packages must hold
  local path=$1 flag=${2:--f}
  test "$flag" "$root/$path" || fail "missing or wrong kind: /$path"
}
need usr/bin/zozi-upgrade -x
need usr/share/applications/zozi-upgrade.desktop
need usr/share/metainfo/de.talvena.zozi_upgrade.metainfo.xml
need usr/share/icons/hicolor/scalable/apps/zozi-upgrade.svg
for png in src/ui/resources/icon-900-*.png; do
  [ -f "$png" ] || continue
  size=${png##*-}
  size=${size%.png}
  need "usr/share/icons/hicolor/${size}x${size}/apps/zozi-upgrade.png"
done
need usr/share/man/man1/zozi-upgrade.1.gz
need usr/share/doc/zozi-upgrade/examples/zozi-upgrade.conf.example
for name in "${expected[@]}"; do
  need "usr/share/doc/$name/copyright"
  need "usr/share/doc/$name/changelog.Debian.gz"
done
if [ -n "${debOf[zozi-ppu]:-}" ]; then
  need usr/bin/ppu -x
  need usr/share/man/man1/ppu.1.gz
fi
if compgen -G "data/udev/*.rules" >/dev/null; then
  compgen -G "$root/usr/lib/udev/rules.d/*.rules" >/dev/null || fail "missing: udev rule in /usr/lib/udev/rules.d"
else
  echo "note: no udev rule under data/udev/ yet, so none is packaged"
fi
# The folder of the terminal locks: root's, the terminal group's, setgid and sticky.
need usr/lib/tmpfiles.d/zozi-upgrade.conf
grep -q '^d /run/zozi-upgrade 3770 root plugdev' "$root/usr/lib/tmpfiles.d/zozi-upgrade.conf" 2>/dev/null ||
  fail "tmpfiles.d/zozi-upgrade.conf: no 3770 root:plugdev folder /run/zozi-upgrade"

# Dependencies as dpkg-shlibdeps found them from the linked libraries.
depends_on() {  # depends_on PACKAGE DEPENDENCY...
  local name=$1 deps
  shift
  [ -n "${debOf[$name]:-}" ] || return 0
  deps=$(dpkg-deb -f "${debOf[$name]}" Depends)
  for dep in "$@"; do
    grep -Eq "(^|, )$dep( |,|$)" <<<"$deps" || fail "$name: no dependency on $dep (Depends: $deps)"
  done
}
depends_on zozi-upgrade libqt6widgets6 libssl3 libjsonparser1.1 libdeflate0 libusb-1.0-0 libudev1 libsqlite3-0 qt6-translations-l10n
depends_on zozi-ppu libssl3 libjsonparser1.1 libdeflate0

# The programs run from the package (the window is never opened here).
if ! QT_QPA_PLATFORM=offscreen timeout 20 "$root/usr/bin/zozi-upgrade" --version >"$scratch/version.out" 2>&1; then
  fail "zozi-upgrade --version failed: $(head -c 300 "$scratch/version.out")"
fi

# Desktop entry and AppStream metadata: only pedantic notes are accepted.
desktop-file-validate "$root/usr/share/applications/zozi-upgrade.desktop" >"$scratch/desktop.out" 2>&1 || true
if [ -s "$scratch/desktop.out" ]; then
  fail "desktop-file-validate: $(tr '\n' ' ' <"$scratch/desktop.out")"
fi
if ! appstreamcli validate --no-net --strict --pedantic \
  "$root/usr/share/metainfo/de.talvena.zozi_upgrade.metainfo.xml" >"$scratch/as.out" 2>&1; then
  fail "appstreamcli validate: $(grep -E '^[EWI]:' "$scratch/as.out" | tr '\n' ' ')"
fi
if ! appstreamcli validate-tree --no-net --strict "$root" >"$scratch/astree.out" 2>&1; then
  fail "appstreamcli validate-tree: $(grep -E '^[EWI]:' "$scratch/astree.out" | tr '\n' ' ')"
fi
# Every screenshot the metadata names is one of docs/screenshots, published under the
# homepage with the same path.
while read -r shot; do
  [ -f "docs/screenshots/${shot##*/}" ] || fail "metainfo: screenshot ${shot##*/} is not in docs/screenshots"
done < <(sed -n 's#.*<image>\(.*\)</image>.*#\1#p' data/de.talvena.zozi_upgrade.metainfo.xml)
# The newest release in the metadata is the packaged version.
version=$(dpkg-deb -f "${debOf[zozi-upgrade]:-/dev/null}" Version 2>/dev/null | sed 's/-[^-]*$//')
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/de.talvena.zozi_upgrade.metainfo.xml" ||
  fail "metainfo: no release entry for version $version"

# Debian's own checks: no errors (warnings and notes are printed for the reader).
for name in "${expected[@]}"; do
  deb=${debOf[$name]:-}
  [ -n "$deb" ] || continue
  if ! lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian-$name.out" 2>&1; then
    fail "lintian $name: $(grep -E '^E:' "$scratch/lintian-$name.out" | tr '\n' ' ')"
  fi
  # The hardening tags are warnings and notes, so --fail-on does not see them.
  if grep -E '^[EWI]: .* hardening-' "$scratch/lintian-$name.out" >"$scratch/hardening-$name.out"; then
    fail "lintian $name: $(tr '\n' ' ' <"$scratch/hardening-$name.out")"
  fi
  sed 's/^/  lintian: /' "$scratch/lintian-$name.out"
done

# Maintainer scripts: udev is triggered for the maker's terminals only (never every USB
# device of the machine), once per installation and once per removal, not again on purge.
# They run with a stand-in udevadm that logs its arguments, and a stand-in for /run/udev.
# The postinst of an installation makes the lock folder at once (a stand-in
# systemd-tmpfiles logs that too).
control="$scratch/control"
dpkg-deb -e "${debOf[zozi-upgrade]:-/dev/null}" "$control" 2>/dev/null || true
mkdir -p "$scratch/bin" "$scratch/run-udev"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$scratch/udevadm.log" >"$scratch/bin/udevadm"
chmod +x "$scratch/bin/udevadm"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$scratch/tmpfiles.log" >"$scratch/bin/systemd-tmpfiles"
chmod +x "$scratch/bin/systemd-tmpfiles"
while read -r triggers script args; do
  if [ ! -f "$control/$script" ]; then
    fail "zozi-upgrade: no $script"
    continue
  fi
  sed "s#/run/udev#$scratch/run-udev#g" "$control/$script" >"$scratch/$script"
  : >"$scratch/udevadm.log"
  : >"$scratch/tmpfiles.log"
  # shellcheck disable=SC2086 # the arguments of the table row are words
  PATH="$scratch/bin:$PATH" sh "$scratch/$script" $args || fail "$script $args: exit status $?"
  got=$(grep -c '^trigger' "$scratch/udevadm.log" || true)
  [ "$got" = "$triggers" ] || fail "$script $args: $got udev triggers, expected $triggers"
  if grep '^trigger' "$scratch/udevadm.log" | grep -qv -- '--attr-match=idVendor=2ab7'; then
    fail "$script $args: triggers more than the maker's terminals: $(tr '\n' ' ' <"$scratch/udevadm.log")"
  fi
  made=$(grep -c -- '--create zozi-upgrade.conf' "$scratch/tmpfiles.log" || true)
  expected=0
  [ "$script $args" = "postinst configure" ] && expected=1
  [ "$made" = "$expected" ] || fail "$script $args: the lock folder made $made times, expected $expected"
done <<'TABLE'
1 postinst configure
0 postinst abort-upgrade 1.0.0-1
1 postrm remove
0 postrm purge
0 postrm upgrade 1.0.0-1
0 postrm abort-install
TABLE

# Every link of the shipped documentation leads to a file shipped beside it (pictures
# included), or out of the package to the web.
for doc in "$root"/usr/share/doc/zozi-upgrade/*.md; do
  [ -f "$doc" ] || continue
  while read -r target; do
    case $target in http://* | https://* | mailto:* | "#"*) continue ;; esac
    [ -e "${doc%/*}/${target%%#*}" ] || fail "${doc##*/}: links to ${target}, which is not in the package"
  done < <(grep -oE '\]\([^)[:space:]]+\)' "$doc" | sed -E 's/^\]\((.*)\)$/\1/')
done

# Man pages: formatted without warnings, with a NAME section that whatis can read.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  [ -f "$page" ] || continue
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1 || true)
  [ -z "$warnings" ] || fail "${page##*/}: $warnings"
  lexgrog "$page" >/dev/null 2>&1 || fail "${page##*/}: NAME section not readable by whatis"
done

echo
echo "== Summary"
for name in "${expected[@]}"; do
  deb=${debOf[$name]:-}
  [ -n "$deb" ] || continue
  printf '  %-14s %s, %s files, %s KiB\n' "$name" "$(dpkg-deb -f "$deb" Version)" \
    "$(dpkg-deb -c "$deb" | grep -vc '^d')" "$(($(stat -c %s "$deb") / 1024))"
  printf '  %-14s Depends: %s\n' "" "$(dpkg-deb -f "$deb" Depends)"
done
echo "  packages in $out"
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED (${#failures[@]}):"
  printf '  - %s\n' "${failures[@]}"
  exit 1
fi
echo "OK: packages built and checked"
