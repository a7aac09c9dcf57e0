#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ under Xvfb: the wizard window at its start in
# English, German and French (two simulated terminals attached) and in German with none, the welcome notice, the
# package choice (English) and the About box; then, in English with a real package, the backup
# choice (page 2), the window during the download and the success notice at the end; with a
# three-part package on the demo terminal that can upload, the backup pages parts 2 and 3 wait
# on (one press of Next each) and a message box over the waiting window with the pointer drawn
# in; and, in German, a refused package with its details open and the start-up box without
# keys; in German also a terminal the system does not let the user open (listed with what to
# do), a terminal another program is updating (listed with its process) and the window's
# context menu with "Save support report…". Builds the small
# screenshot programs (tests/ui/shots/) first.
#   BUILD_DIR  build directory (default build/ui)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build/ui}
out=$root/docs/screenshots

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j2 ui_screenshots ui_refusal_screenshots ui_install_screenshots >/dev/null
shots=$root/$build/tests/ui/ui_screenshots
[ -x "$shots" ] || shots=$build/tests/ui/ui_screenshots
problems=${shots%/*}/ui_refusal_screenshots
installShots=${shots%/*}/ui_install_screenshots

# Run in an empty folder, so that no configuration file or package of the caller shows.
work=$(mktemp -d)
install=$(mktemp -d)
trap 'rm -rf "$work" "$install"' EXIT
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

# No terminal attached, in German: the empty list says so in itself, and what to check.
(cd "$work" && mkdir -p empty && cd empty && ZOZI_LANGUAGE_ID=0x0407 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$shots" --out "$out/empty-list-de.png")

# In German: a terminal present on the bus that the user may not open (no udev rule), listed
# with the reason and what to do; and the context menu with the support report.
cat >"$work/no-access.json" <<'JSON'
{"terminals": [
  {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0", "loader": "1.2.0"},
  {"id": "0071000456", "description": "USB terminal vid_2ab7&pid_0710 (no access)", "access": "no rights"}
]}
JSON
(cd "$work" && ZOZI_LANGUAGE_ID=0x0407 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$shots" --out "$out/no-access-de.png" --sim "$work/no-access.json")
(cd "$work" && ZOZI_LANGUAGE_ID=0x0407 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$shots" --menu "$out/support-report-menu-de.png" --sim "$work/terminals.json")

# In German: a terminal another program is updating (it holds the terminal's lock), listed with
# that program's process under its row.
cat >"$work/busy.json" <<'JSON'
{"terminals": [
  {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0", "loader": "1.2.0",
   "busyBy": 4242},
  {"id": "0071000456", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0", "loader": "1.2.0"}
]}
JSON
(cd "$work" && ZOZI_LANGUAGE_ID=0x0407 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$shots" --out "$out/busy-terminal-de.png" --sim "$work/busy.json")

# The installation: one terminal that can make a backup; the program writes its package into
# the folder it runs in.
cat >"$install/terminals.json" <<'JSON'
{"terminals": [
  {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0",
   "loader": "1.2.0", "deviceNumber": 12345, "infoTail": " VESK 710 M online", "dfuAttributes": 15}
]}
JSON
(cd "$install" && ZOZI_LANGUAGE_ID=0x0409 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$shots" --sim "$install/terminals.json" --backup-page "$out/backup-page-en.png" \
  --download "$out/download-en.png" --success "$out/success-en.png")

# A three-part package on the demo terminal that can upload (0071000456, the second): the
# backup pages of parts 2 and 3, clean, row 4 naming the part to come.
parts=$(mktemp -d)
trap 'rm -rf "$work" "$install" "$parts"' EXIT
cp data/demo/terminals.json "$parts/terminals.json"
(cd "$parts" && ZOZI_LANGUAGE_ID=0x0409 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$installShots" --sim "$parts/terminals.json" --terminal 1 \
  --second-backup-page "$out/backup-page-second-en.png" --third-backup-page "$out/backup-page-third-en.png")

# A part that ends with status -68 (PIN entry aborted on the terminal): the final-status box
# opens while the window shows the wait cursor; the pointer on the box is the arrow. The box
# carries the program's name as its caption.
rm -f "$parts"/*.ppu
cp "$installShots" "$parts/zozi-upgrade"
cat >"$parts/failing.json" <<'JSON'
{"terminals": [
  {"id": "0071000456", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0", "fw": "4.7.0",
   "loader": "1.3.0", "deviceNumber": 12345, "infoTail": " VESK 710 M online", "dfuAttributes": 15,
   "pin": [{"status": 0, "ms": 500}],
   "statusScript": [{"phase": 1, "percent": 30, "polls": 4}, {"phase": 1, "percent": 30, "status": -68}]}
]}
JSON
(cd "$parts" && ZOZI_LANGUAGE_ID=0x0409 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  ./zozi-upgrade --sim "$parts/failing.json" --status-box "$out/status-box-pointer-en.png")

# What the wizard tells when something is wrong, in German: a package renamed by a second
# download, refused with its reason open, and a start without package keys.
refusal=$(mktemp -d)
trap 'rm -rf "$work" "$install" "$parts" "$refusal"' EXIT
cp "$install/terminals.json" "$refusal/terminals.json"
# The boxes carry the program's name as their caption.
cp "$problems" "$refusal/zozi-upgrade"
(cd "$refusal" && ZOZI_LANGUAGE_ID=0x0407 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  ./zozi-upgrade --sim "$refusal/terminals.json" --refused "$out/refused-package-de.png" \
  --startup "$out/startup-no-keys-de.png")

# The installation history window (context menu "History…") in English and German, over a
# few attempts as the wizard records them.
cat >"$install/history.jsonl" <<'JSONL'
{"time":"2026-12-14T08:02:11Z","user":"technik","via":"window","terminal":"0071000123","model":"710","product":"VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0","versionBefore":"V 4.7.0 + Loader V 1.2.0","versionAfter":"V 4.7.1  + Loader V 1.3.0 ","package":"VESK710M_CrossCert_V1.2.3.ppu","sha256":"5df15a98903abf72eef0f9b67551204b2f5b664bcb55575b625af2885ae45a1a","parts":[{"part":"1/3","name":"pretreatment.bin","result":"written","code":"0"},{"part":"2/3","name":"bootloader.bin","result":"written","code":"0"},{"part":"3/3","name":"crosscert.bin","result":"written","code":"0"}],"backups":[],"result":"success","code":"0"}
{"time":"2026-12-14T08:40:53Z","user":"technik","via":"cli","terminal":"0071000456","model":"710","product":"VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0","versionBefore":"V 4.7.0 + Loader V 1.3.0","versionAfter":null,"package":"VESK710M_CrossCert_V1.2.3.ppu","sha256":"5df15a98903abf72eef0f9b67551204b2f5b664bcb55575b625af2885ae45a1a","parts":[{"part":"1/3","name":"pretreatment.bin","result":"failed","code":"-71","backup":"/home/technik/0071000456.bak"}],"backups":["/home/technik/0071000456.bak"],"result":"failed","code":"-71"}
{"time":"2026-12-14T09:15:30Z","user":"technik","via":"cli","terminal":"0071000456","model":"710","product":"VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0","versionBefore":"V 4.7.0 + Loader V 1.3.0","versionAfter":"V 4.7.1  + Loader V 1.3.0 ","package":"VESK710M_CrossCert_V1.2.3.ppu","sha256":"5df15a98903abf72eef0f9b67551204b2f5b664bcb55575b625af2885ae45a1a","parts":[{"part":"1/3","name":"pretreatment.bin","result":"written","code":"0","backup":"/home/technik/0071000456.bak"},{"part":"2/3","name":"bootloader.bin","result":"written","code":"0","backup":"/home/technik/0071000456-2.bak"},{"part":"3/3","name":"crosscert.bin","result":"written","code":"0","backup":"/home/technik/0071000456-3.bak"}],"backups":["/home/technik/0071000456.bak","/home/technik/0071000456-2.bak","/home/technik/0071000456-3.bak"],"result":"success","code":"0"}
JSONL
for lang in en:0x0409 de:0x0407; do
  ZOZI_LANGUAGE_ID=${lang#*:} xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    "$shots" --history "$out/history-${lang%%:*}.png" --history-file "$install/history.db"
done
