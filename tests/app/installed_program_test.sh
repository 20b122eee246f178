#!/usr/bin/env bash
# Installs the build into a temporary folder and runs the installed program the way a desktop
# would, with the build tree's pictures hidden from it:
#   installed_program_test.sh BUILD_DIR BENCH_PROGRAM SAMPLE_PICTURE
# The desktop entry and the metadata go through the desktop's own validators, the file types
# through the file-type database; the installed pictures must draw an effect byte for byte as
# the build tree's do, and the installed program must start without missing them, and say
# where it looked when they are gone.
set -euo pipefail
build=$(cd "$1" && pwd)
bench=$2
sample=$3
id=org.example.limnara

tmp=$(mktemp -d "${TMPDIR:-/tmp}/limnara-install.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The build tree's pictures are covered by an empty folder in a mount namespace of our own.
hidden() {
  unshare --map-root-user --mount sh -c 'mount -t tmpfs limnara-hidden "$0" && exec "$@"' "$build/data/pictures" "$@"
}
if ! hidden true 2>/dev/null; then
  echo "SKIPPED: this system lets no process hide a folder (unshare --map-root-user --mount failed)"
  exit 77
fi

DESTDIR=$tmp/root cmake --install "$build" --prefix /usr >"$tmp/install.log" || fail "cmake --install: $(cat "$tmp/install.log")"
usr=$tmp/root/usr

for f in bin/limnara share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml \
         share/man/man1/limnara.1 share/limnara/pictures/paper_tiles.jpg; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
for side in 16 24 32 48 64 128 256; do
  cmp -s "$usr/share/icons/hicolor/${side}x${side}/apps/$id.png" "$build/data/pictures/icon$side.png" ||
    fail "the ${side} px icon is missing or differs from the drawn one"
done
for f in "$build"/data/pictures/*; do
  name=$(basename "$f")
  case $name in
    contact_sheet*) [ ! -e "$usr/share/limnara/pictures/$name" ] || fail "$name is for developers, not installed" ;;
    *) cmp -s "$f" "$usr/share/limnara/pictures/$name" || fail "$name is missing or differs from the build's" ;;
  esac
done

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$tmp/appstream.log")"
grep -q "^Exec=limnara %f$" "$usr/share/applications/$id.desktop" || fail "the entry does not start limnara"
grep -q "^Icon=$id$" "$usr/share/applications/$id.desktop" || fail "the entry's icon is not $id"

# The file types as a file manager would see them.
update-mime-database "$usr/share/mime" >"$tmp/mime.log" 2>&1 || fail "update-mime-database: $(cat "$tmp/mime.log")"
grep -q ":application/x-limnara-parameters:\*\.lnp$" "$usr/share/mime/globs2" || fail ".lnp is not a known file type"
grep -q ":application/x-limnara-script:\*\.lns$" "$usr/share/mime/globs2" || fail ".lns is not a known file type"

# One effect that draws with the old paper and the paper textures, once by the build and once
# by a copy of the same program placed beside the installed one.
effect=(effect 19 --mode preview --texture 3 --strength 1 --in "$sample")
cp "$bench" "$usr/bin/limnara-bench"
env -u LIMNARA_PICTURES "$bench" "${effect[@]}" --out "$tmp/built.png" >/dev/null || fail "the build's drawing failed"
hidden env -u LIMNARA_PICTURES "$usr/bin/limnara-bench" "${effect[@]}" --out "$tmp/installed.png" >/dev/null ||
  fail "the installed drawing failed"
cmp -s "$tmp/built.png" "$tmp/installed.png" || fail "the installed pictures draw another picture than the build's"
mkdir "$tmp/empty"
hidden env LIMNARA_PICTURES="$tmp/empty" "$usr/bin/limnara-bench" "${effect[@]}" --out "$tmp/without.png" \
  >/dev/null || fail "the drawing without pictures failed"
! cmp -s "$tmp/built.png" "$tmp/without.png" || fail "the effect does not depend on the pictures"

# The installed program itself, started as its menu entry does, on the offscreen platform, with
# a home of its own so that no settings of the user are read or written.
mkdir -p "$tmp/home"
start() {
  local log=$1
  shift
  HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config QT_QPA_PLATFORM=offscreen \
    hidden env -u LIMNARA_PICTURES "$usr/bin/limnara" "$@" >"$log" 2>&1 &
  pids+=($!)
}
message="cannot find its pictures"
start "$tmp/with.log" "$sample"
with=${pids[-1]}
# Long enough for the start-up under the sanitizers; the warning comes before the splash.
sleep 15
kill -0 "$with" 2>/dev/null || fail "the installed program ended at start: $(cat "$tmp/with.log")"
! grep -q "$message" "$tmp/with.log" || fail "the installed program misses its pictures: $(cat "$tmp/with.log")"

mv "$usr/share/limnara/pictures" "$usr/share/limnara/moved"
start "$tmp/without.log" "$sample"
looked="It looked in $usr/share/limnara/pictures and in $build/data/pictures."
for _ in $(seq 120); do
  grep -qF "$looked" "$tmp/without.log" && exit 0
  sleep 0.5
done
fail "no message naming where the pictures were looked for: $(cat "$tmp/without.log")"
