#!/usr/bin/env bash
# Runs leak_probe with the build's suppressions in force: the probe's own leak must still be
# reported, and the leak inside fontconfig must be the one the suppressions take.
set -uo pipefail
probe=$1
log=$("$probe" 2>&1)
status=$?
fail() { echo "$1"; echo "--- the probe's output:"; echo "$log"; exit 1; }
[ $status -ne 0 ] || fail "The probe's own leak did not fail the run."
grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$log" || fail "LeakSanitizer reported nothing."
grep -q "LeakOfOurOwn" <<<"$log" || fail "The probe's own leak was not reported."
if grep -q "fontconfig not found" <<<"$log"; then
  echo "fontconfig is not installed: the suppression itself was not exercised."
  exit 0
fi
grep -A3 "Suppressions used" <<<"$log" | grep -q "libfontconfig" ||
  fail "The leak inside fontconfig was not taken by the suppressions file."
# The leaks reported lie between the error line and the table of suppressions used.
if sed -n '/detected memory leaks/,/^-----/p' <<<"$log" | grep -q "libfontconfig"; then
  fail "A leak inside fontconfig was reported although the suppressions cover it."
fi
echo "Our own leak is reported; fontconfig's is suppressed."
