#!/usr/bin/env bash
# Speed and quality of the engine against ImageMagick, libvips and OpenCV on
# the same photographs (see compare.py). Installs the other tools on demand;
# they are never a dependency of the build or the tests.
#   bench/compare.sh [build-dir] [photo.png ...]
set -euo pipefail
build=${1:-build/release}
shift || true
for p in imagemagick libvips-tools python3-opencv python3-skimage; do
  dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q "ok installed" || apt-get install -y -qq $p >/dev/null
done
exec /usr/bin/python3 "$(dirname "$0")/compare.py" "$build" "$@"
