#!/usr/bin/env bash
# Runs every effect's full run beside a filter of its kind from ImageMagick (and G'MIC where one
# is named and installed) on the same 12-megapixel photograph: a PNG in, a JPEG out, the whole
# process's wall time, one after the other in one run. Prints a Markdown table with the ratio
# of ours to the fastest peer.
#
# ImageMagick and G'MIC are installed for this comparison only (apt-get install -y imagemagick
# gmic); nothing of ours builds or links against them.
#
#   bench/compare_peers.sh [--bench build/release/bench/limnara-bench]
#                          [--photo ../shared/photos/building.jpg] [--effects "15 28 4"]
#                          [--threads T]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench="$here/../build/release/bench/limnara-bench"
photo="$here/../../shared/photos/building.jpg"
effects=$(seq 0 29)
threads=
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) bench=$2; shift 2 ;;
    --photo) photo=$2; shift 2 ;;
    --effects) effects=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 1 ;;
  esac
done
# A stand-in convert that only shows pictures would time nothing: ask for ImageMagick's own answer.
convert -version 2> /dev/null | grep -q '^Version: ImageMagick' ||
  { echo "needs ImageMagick: apt-get install -y imagemagick" >&2; exit 1; }
[ -x "$bench" ] || { echo "no limnara-bench at $bench (./run builds build/release)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big="$work/big.png"
"$bench" op Copy --in "$photo" --megapixels 12 --out "$big" > /dev/null

# The peer of each effect: ImageMagick's arguments between the input and the output, and
# G'MIC's commands where one does the same kind of work.
declare -A magick gmic
for e in 0 1 2 3 16 21 23 24; do magick[$e]="-charcoal 2"; gmic[$e]="pencilbw 0.3,60"; done
for e in 4 5 6 7 8 9 15 20 27 28; do magick[$e]="-paint 4"; done
gmic[6]="median 5"
for e in 10 11 22 25 29; do magick[$e]="-paint 4"; done
for e in 17 18; do magick[$e]="-kuwahara 3"; done
magick[12]="-modulate 100,130 -sigmoidal-contrast 3x50%"
magick[13]="$big -compose blend -define compose:args=50 -composite"
magick[14]="-frame 20x20+5+5"
magick[19]="-sepia-tone 80%"
magick[26]="-ordered-dither h6x6a"

# Milliseconds of wall time of one command.
wall() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

echo "| # | ours ms | peer | peer ms | ours / peer |"
echo "|---|---:|---|---:|---:|"
for e in $effects; do
  ours=$(wall "$bench" effect "$e" --in "$big" --out "$work/ours.jpg" ${threads:+--threads "$threads"})
  # shellcheck disable=SC2086 # the peer's arguments are words
  peer=$(wall convert "$big" ${magick[$e]} "$work/peer.jpg")
  name="\`convert ${magick[$e]//$big/picture}\`"
  if [ -n "${gmic[$e]:-}" ] && command -v gmic > /dev/null; then
    # shellcheck disable=SC2086
    g=$(wall gmic "$big" ${gmic[$e]} -o "$work/peer.jpg")
    if [ "$g" -lt "$peer" ]; then
      peer=$g
      name="\`gmic ${gmic[$e]}\`"
    fi
  fi
  [ -s "$work/ours.jpg" ] || { echo "effect $e wrote nothing" >&2; exit 1; }
  rm -f "$work/ours.jpg"
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "| $e | $ours | $name | $peer | $ratio |"
done
