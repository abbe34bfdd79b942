#!/usr/bin/env bash
# Speed of the engine against OpenCV's resize, in one process on the same
# photographs (scalebench --compare: the time ratio of each quality to
# INTER_CUBIC for enlargements and INTER_AREA for reductions, one thread and
# all threads, 8- and 16-bit), then speed and quality against ImageMagick,
# libvips and OpenCV (see compare.py). Installs the other tools on demand;
# they are never a dependency of the build or the tests.
#   bench/compare.sh [build-dir] [photo.png ...]
# SCALORA_COMPARE_SIZE (default 1500x1000): the size each photograph is
# mirrored to before the side-by-side table; SCALORA_COMPARE_REPEAT (3).
set -euo pipefail
build=${1:-build/release}
shift || true
bench="$build/bench/scalebench/scalebench"
size=${SCALORA_COMPARE_SIZE:-1500x1000}
repeat=${SCALORA_COMPARE_REPEAT:-3}
photos=("$@")
if [ ${#photos[@]} -eq 0 ]; then
  chelsea=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
  [ -f "$chelsea" ] && photos=("$chelsea")
fi
echo "load: $(uptime)"
if [ ${#photos[@]} -eq 0 ]; then
  "$bench" --generate "$size" --compare --repeat "$repeat"
else
  for p in "${photos[@]}"; do
    echo "== $p mirrored to $size"
    "$bench" --in "$p" --mosaic "$size" --compare --repeat "$repeat"
  done
fi
echo "load: $(uptime)"
for p in imagemagick libvips-tools python3-opencv python3-skimage; do
  dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q "ok installed" || apt-get install -y -qq $p >/dev/null
done
exec /usr/bin/python3 "$(dirname "$0")/compare.py" "$build" "$@"
