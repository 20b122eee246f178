#!/usr/bin/env bash
# Runs effects' full runs beside a filter of its kind from ImageMagick (and G'MIC where one is
# named and installed), or beside the same effect of a second limnara-bench (--against), on
# photographs enlarged to 12 megapixels: a PNG in, a JPEG out, each a whole process. The two
# take turns, A B A B, --pairs times; the ratios are taken pair by pair and their median is
# printed, so a machine whose speed drifts during the call still compares fairly. Prints a
# Markdown table: wall seconds and processor seconds (user + system) of each side, medians.
#
# ImageMagick and G'MIC are installed for this comparison only (apt-get install -y imagemagick
# gmic); nothing of ours builds or links against them.
#
#   bench/compare_peers.sh [--bench build/release/bench/limnara-bench] [--against OTHER-BENCH]
#                          [--photo ../shared/photos/building.jpg] (repeat for several)
#                          [--effects "15 28 4"] [--threads T] [--pairs 3] [--megapixels 12]
#
# On a shared machine run it under `taskset -c CPUS`; a busy machine is the same with
# `taskset -c CPUS stress-ng --cpu 4` running beside it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench="$here/../build/release/bench/limnara-bench"
against=
photos=()
effects=$(seq 0 29)
threads=
pairs=3
megapixels=12
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) bench=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --photo) photos+=("$2"); shift 2 ;;
    --effects) effects=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --megapixels) megapixels=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 1 ;;
  esac
done
[ ${#photos[@]} -gt 0 ] || photos=("$here/../../shared/photos/building.jpg")
[ -x "$bench" ] || { echo "no limnara-bench at $bench (./run builds build/release)" >&2; exit 1; }
[ -z "$against" ] || [ -x "$against" ] || { echo "no limnara-bench at $against" >&2; exit 1; }
# A stand-in convert that only shows pictures would time nothing: ask for ImageMagick's own answer.
[ -n "$against" ] || convert -version 2> /dev/null | grep -q '^Version: ImageMagick' ||
  { echo "needs ImageMagick: apt-get install -y imagemagick" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install -y time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peer of each effect: ImageMagick's arguments between the input and the output, and
# G'MIC's commands where one does the same kind of work.
declare -A magick gmic
for e in 0 1 2 3 16 21 23 24; do magick[$e]="-charcoal 2"; gmic[$e]="pencilbw 0.3,60"; done
for e in 4 5 6 7 8 9 15 20 27 28; do magick[$e]="-paint 4"; done
gmic[6]="median 5"
for e in 10 11 22 25 29; do magick[$e]="-paint 4"; done
for e in 17 18; do magick[$e]="-kuwahara 3"; done
magick[12]="-modulate 100,130 -sigmoidal-contrast 3x50%"
magick[13]="BIG -compose blend -define compose:args=50 -composite"
magick[14]="-frame 20x20+5+5"
magick[19]="-sepia-tone 80%"
magick[26]="-ordered-dither h6x6a"

# Wall and processor seconds of one command: "wall cpu".
timed() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" > /dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

echo "| # | photograph | ours wall s | other | other wall s | wall, ours / other | ours processor s | other processor s | processor, ours / other |"
echo "|---|---|---:|---|---:|---:|---:|---:|---:|"
for photo in "${photos[@]}"; do
  big="$work/big.png"
  "$bench" op Copy --in "$photo" --megapixels "$megapixels" --out "$big" > /dev/null
  for e in $effects; do
    if [ -n "$against" ]; then
      name="\`$(basename "$against")\`"
      other=("$against" effect "$e" --in "$big" --out "$work/other.jpg" ${threads:+--threads "$threads"})
    else
      name="\`convert ${magick[$e]//BIG/picture}\`"
      # shellcheck disable=SC2206 # the peer's arguments are words
      other=(convert "$big" ${magick[$e]//BIG/$big} "$work/other.jpg")
      if [ -n "${gmic[$e]:-}" ] && command -v gmic > /dev/null; then
        # shellcheck disable=SC2206
        g=(gmic "$big" ${gmic[$e]} -o "$work/other.jpg")
        if awk -v g="$(timed "${g[@]}")" -v m="$(timed "${other[@]}")" 'BEGIN { exit !(g + 0 < m + 0) }'; then
          other=("${g[@]}")
          name="\`gmic ${gmic[$e]}\`"
        fi
      fi
    fi
    ours=("$bench" effect "$e" --in "$big" --out "$work/ours.jpg" ${threads:+--threads "$threads"})
    ow="" oc="" pw="" pc="" rw="" rc=""
    for ((p = 0; p < pairs; ++p)); do
      read -r aw ac < <(timed "${ours[@]}")
      read -r bw bc < <(timed "${other[@]}")
      ow+="$aw " oc+="$ac " pw+="$bw " pc+="$bc "
      rw+="$(ratio "$aw" "$bw") " rc+="$(ratio "$ac" "$bc") "
    done
    [ -s "$work/ours.jpg" ] || { echo "effect $e wrote nothing" >&2; exit 1; }
    rm -f "$work/ours.jpg"
    echo "| $e | $(basename "$photo") | $(median <<< "$ow") | $name | $(median <<< "$pw") | $(median <<< "$rw") |" \
         "$(median <<< "$oc") | $(median <<< "$pc") | $(median <<< "$rc") |"
  done
done
