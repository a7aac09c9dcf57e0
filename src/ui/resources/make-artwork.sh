#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick: the window icon (900) in several
# sizes, the banner (216) and the About picture (217). The banner and About sizes are the
# pixel sizes of their picture controls with the dialog font (Liberation Sans, 11 px).
# Run from anywhere; writes next to this script.
set -euo pipefail
cd "$(dirname "$0")"

FONT_DIR=/usr/share/fonts/truetype/liberation2
BOLD=$FONT_DIR/LiberationSans-Bold.ttf
REGULAR=$FONT_DIR/LiberationSans-Regular.ttf

NAVY='#15324f'
TEAL='#1f6f8b'
LCD='#8fe3cf'
BODY='#2b3a4a'
KEY='#d5dde2'
CARD='#eef5fb'
GOLD='#f2c14e'

# A card terminal seen from the front, a health card pushed into its top slot.
# 256 x 256, transparent around it.
draw_terminal() {
  local out=$1
  local keys=()
  for row in 0 1 2 3; do
    for col in 0 1 2; do
      local x=$((76 + col * 36)) y=$((150 + row * 20))
      keys+=(-draw "roundrectangle $x,$y $((x + 28)),$((y + 13)) 4,4")
    done
  done
  convert -size 256x256 xc:none \
    -fill "$CARD" -stroke '#8aa4b8' -strokewidth 3 -draw "roundrectangle 82,6 174,84 8,8" \
    -fill "$GOLD" -stroke '#b8892a' -strokewidth 2 -draw "roundrectangle 98,22 128,44 4,4" \
    -stroke none -fill "$BODY" -draw "roundrectangle 50,52 206,246 26,26" \
    -fill '#3d5164' -draw "roundrectangle 58,60 198,238 20,20" \
    -fill '#16222e' -draw "rectangle 78,56 178,62" \
    -fill "$LCD" -stroke '#0f1a24' -strokewidth 3 -draw "roundrectangle 72,78 184,136 6,6" \
    -stroke none -fill '#2c6b5e' -draw "rectangle 84,92 160,98" -draw "rectangle 84,110 140,116" \
    -fill "$KEY" "${keys[@]}" \
    "$out"
}

draw_terminal /tmp/zozi-terminal-$$.png
for size in 16 24 32 48 64 128 256; do
  convert /tmp/zozi-terminal-$$.png -filter Lanczos -resize ${size}x${size} -depth 8 "PNG32:icon-900-$size.png"
done

# banner WIDTH HEIGHT TITLE-SIZE SUB-SIZE GAP OUT
banner() {
  local w=$1 h=$2 title=$3 sub=$4 gap=$5 out=$6
  local icon=$((h - 6))
  convert /tmp/zozi-terminal-$$.png -filter Lanczos -resize ${icon}x${icon} /tmp/zozi-icon-$$.png
  convert -size ${h}x${w} gradient:"$TEAL"-"$NAVY" -rotate -90 \
    -fill "$GOLD" -draw "rectangle 0,$((h - 2)) $w,$h" \
    /tmp/zozi-icon-$$.png -geometry +8+2 -composite \
    -font "$BOLD" -pointsize "$title" -fill white -gravity West \
    -annotate +$((icon + gap))+0 'VESK 710 M online' \
    /tmp/zozi-bg-$$.png
  local tw
  tw=$(convert -font "$BOLD" -pointsize "$title" label:'VESK 710 M online' -format '%w' info:)
  convert /tmp/zozi-bg-$$.png -font "$REGULAR" -pointsize "$sub" -fill '#cde9f1' -gravity West \
    -annotate +$((icon + gap + tw + gap / 2 + 2))+1 'Firmware-Update' -depth 8 "PNG24:$out"
}

banner 707 44 22 18 16 banner-216.png
banner 267 39 14 11 10 about-217.png
rm -f /tmp/zozi-terminal-$$.png /tmp/zozi-icon-$$.png /tmp/zozi-bg-$$.png
