#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libgif-dev
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libqt6svg6 adwaita-icon-theme
  fonts-dejavu-core xvfb xauth
  poppler-utils
  # Chinese, Japanese and Korean, and Arabic, for the interface languages that need them.
  fonts-noto-cjk fonts-noto-core
  # Qt's own buttons and dialogs in the interface language.
  qt6-translations-l10n
  # The desktop tests: a window manager on the test X server, and input and stacking read through it.
  openbox libx11-dev libxtst-dev
  # Their Wayland session: a compositor nested in the test X server, XWayland beside it, Qt's Wayland plugin.
  weston xwayland qt6-wayland
  # The installation test: the desktop entry's and the metadata's validators, the file-type database.
  desktop-file-utils appstream shared-mime-info
  # The Debian package (tools/build-deb.sh): its build and its check.
  debhelper dpkg-dev lintian
  # Printing: the system's printing library; the print tests' own scheduler and PDF queue.
  libcups2-dev cups-daemon cups-client printer-driver-cups-pdf
  # The wallpaper and launcher tests: a session bus and the desktops' settings services and schemas.
  dbus-daemon libglib2.0-bin dconf-service dconf-gsettings-backend xfconf libxfconf-0-3
  gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq </dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
