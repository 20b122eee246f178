#!/usr/bin/env bash
# Runs one reader's libFuzzer harness for a given time, with AddressSanitizer and
# UndefinedBehaviorSanitizer:  tools/fuzz.sh <reader> [seconds] [more libFuzzer options]
# Readers: bmp gif png jpeg settings parameter_file preset_list language_table.
# New inputs go to build/fuzz/corpus/<reader>, findings to build/fuzz/findings/<reader>; a
# finding that shows a fault belongs, cut small, among the regression inputs of its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
readers="bmp gif png jpeg settings parameter_file preset_list language_table"
reader=${1:-}
if [ -z "$reader" ] || ! [[ " $readers " == *" $reader "* ]]; then
  echo "usage: tools/fuzz.sh <reader> [seconds] [libFuzzer options]; readers: $readers" >&2
  exit 2
fi
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))

# clang and its fuzzer runtime are needed here only, never by ./check or ./run.
tools/install-deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DLIMNARA_FUZZ=ON -DLIMNARA_TESTS=OFF -DLIMNARA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target "fuzz_$reader"

# Seeds: the small corpus in the repository and the inputs that once found a fault.
seeds=(fuzz/corpus/$reader)
case $reader in
  bmp|gif|png|jpeg) seeds+=(tests/imageio/regressions) ;;
  settings) seeds+=(tests/app/regressions) ;;
esac
work="$build/corpus/$reader"
findings="$build/findings/$reader"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The fuzzers carry the suppressions too, but clang's static runtime has a default of its own
# beside ours, so they are named here as well.
export LSAN_OPTIONS=suppressions=$PWD/tools/sanitizer/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A reader may hold a picture a few hundred times its file's size; anything near a gigabyte
# from an input of at most max_len bytes is a finding.
exec "$build/fuzz/fuzz_$reader" "$work" "${seeds[@]}" -max_total_time="$seconds" -max_len=4096 \
  -malloc_limit_mb=512 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" "$@"
