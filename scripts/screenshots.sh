#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ under Xvfb: the wizard window at its start in
# English, German and French (two simulated terminals attached), the welcome notice, the
# package choice (English) and the About box. Builds the small screenshot program (tests/ui/shots/) first.
#   BUILD_DIR  build directory (default build/ui)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build/ui}
out=$root/docs/screenshots

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j2 ui_screenshots >/dev/null
shots=$root/$build/tests/ui/ui_screenshots
[ -x "$shots" ] || shots=$build/tests/ui/ui_screenshots

# Run in an empty folder, so that no configuration file or package of the caller shows.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/terminals.json" <<'JSON'
{"terminals": [
  {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0", "loader": "1.2.0"},
  {"id": "0071000456", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0", "loader": "1.2.0"}
]}
JSON
touch "$work/Configuration_4.7.1.ppu" "$work/CrossCertificates_2025.ppu"

mkdir -p "$out"
export QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion LANG=C.UTF-8
for lang in en:0x0409 de:0x0407 fr:0x040C; do
  name=${lang%%:*}
  extra=(--notice "$out/welcome-$name.png")
  [ "$name" = en ] && extra+=(--about "$out/about.png" --package-page "$out/package-page-en.png")
  (cd "$work" && ZOZI_LANGUAGE_ID=${lang#*:} xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    "$shots" --out "$out/window-$name.png" --sim "$work/terminals.json" "${extra[@]}")
done
