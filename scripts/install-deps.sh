#!/usr/bin/env bash
# Installs what building and testing Velto needs on Debian 12. Idempotent:
# packages already present are not fetched again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  juce-modules-source
  libasound2-dev libjack-jackd2-dev
  libx11-dev libxext-dev libxrender-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev fonts-dejavu-core fontconfig-config
  libgtest-dev libbenchmark-dev
  libaubio-dev libsoundtouch-dev
  xvfb xauth
  # The Audio Unit view's test holds a mouse button through the X test extension.
  libxtst-dev
  # The standalone application's test finds its window (xwininfo).
  x11-utils
  # The plug-in's interface headers, and the independent host its tests load
  # it in (Ardour's scanner and headless Lua session on a JACK dummy server).
  fst-dev ardour jackd2
  # The memory checker the plug-in's test of texts from hosts runs under.
  valgrind
  # The reader of XML from outside, and clang with libFuzzer for the fuzz targets.
  libpugixml-dev
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to allow realtime scheduling: no (tests run JACK's dummy
# driver without it).
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
