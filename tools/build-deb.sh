#!/usr/bin/env bash
# Builds the Debian package of Limnara from this checkout and checks it with lintian:
#   tools/build-deb.sh
# The package lands in build/deb/ (limnara_VERSION_ARCH.deb); install it with
#   sudo apt-get install ./build/deb/limnara_VERSION_ARCH.deb
# The build runs on a copy of the sources in build/deb/, so the checkout stays clean.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install-deps.sh

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
out=$root/build/deb
stage=$out/limnara-$version
rm -rf "$stage"
mkdir -p "$stage"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./.cache -cf - . | tar -C "$stage" -xf -

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
(cd "$stage" && dpkg-buildpackage --build=binary --no-sign)

deb=$out/limnara_${version}_${arch}.deb
rm -rf "$stage"
echo
echo "lintian $(basename "$deb"):"
lintian --fail-on error "$deb"
echo
echo "Built $deb"
echo "Install it with: sudo apt-get install $deb"
