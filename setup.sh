#!/usr/bin/env bash
# Sets up a fresh Debian machine for Glimmerhaus and builds it into build/.
# Safe to run again: installed packages and a configured build are reused.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Build tools, libraries, and the independent tools the tests compare against.
PACKAGES=(
  cmake ninja-build g++ clang libomp-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libtinyxml-dev libminizip-dev libgif-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-comic-neue
  libturbojpeg0-dev libvips-dev libvips-tools libpixman-1-dev breeze-icon-theme librsvg2-bin
  imagemagick netpbm libtiff-tools libjpeg-turbo-progs libimage-exiftool-perl pngcheck unzip
  python3 python3-numpy python3-scipy python3-pil python3-freetype poppler-utils
  locales
  libx11-dev libxext-dev xvfb xauth xdotool x11-utils xclip desktop-file-utils strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A German locale, so tests can show that numbers in files do not follow it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# The program's first start, headless (a set-up in a desktop terminal opens
# no window), on a scratch copy of the program folder and in a session of its
# own (so it never meets a running editor): it writes the desktop image of the
# start and leaves by its normal close.
first_start=$(mktemp -d)
trap 'rm -rf "$first_start"' EXIT
cp -r build/app/Install.cfg build/app/Bridge.dll build/app/Brushes build/app/skins build/app/fx \
  build/app/gradients build/app/glimmerhaus "$first_start"/
rm -f build/first-start.png
if ! GLIMMERHAUS_DISPLAY=headless GLIMMERHAUS_SESSION="setup$$" GLIMMERHAUS_SHOT="$PWD/build/first-start.png" GLIMMERHAUS_QUIT_AFTER=0 \
    timeout 120 "$first_start/glimmerhaus"; then
  echo "setup.sh: the program's first start failed" >&2
  exit 1
fi
test -s build/first-start.png || { echo "setup.sh: the first start wrote no desktop image" >&2; exit 1; }
echo "setup.sh: the program started and closed; its first screen is build/first-start.png"
echo "setup.sh: done. Start the editor on an X display with: build/app/glimmerhaus [PICTURE...]"
