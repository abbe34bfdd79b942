#!/usr/bin/env bash
# Compares the engine's bicubic resize with ImageMagick, libvips and OpenCV on
# the same image. Needs: imagemagick libvips-tools python3-opencv (installed
# here on demand; never a test dependency).
#   bench/compare.sh [build-dir] [image.png] [scale]
set -euo pipefail
build=${1:-build/release}
img=${2:-}
scale=${3:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$img" ]; then
  img=$work/in.png
  "$build/bench/scalebench" --generate 3000x2000 --scale 1 --out "$img" >/dev/null
fi
for p in imagemagick libvips-tools python3-opencv hyperfine; do
  dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q "ok installed" || apt-get install -y -qq $p >/dev/null
done
pct=$(python3 -c "print(int(round($scale*100)))")
echo "== Scalora engine (bicubic, all threads)"
"$build/bench/scalebench" --in "$img" --scale "$scale" --quality 16 --threads 0 --repeat 3
echo "== ImageMagick (Catmull-Rom) and libvips (bicubic), including PNG decode and encode"
hyperfine -w 1 -r 5 -N \
  "convert $img -filter Catrom -resize ${pct}% $work/im.png" \
  "vips resize $img $work/vips.png $scale --kernel cubic" || true
python3 - "$img" "$scale" <<'PY'
import cv2, sys, time
img = cv2.imread(sys.argv[1], cv2.IMREAD_UNCHANGED); s = float(sys.argv[2])
best = 1e9
for _ in range(5):
    t = time.perf_counter(); out = cv2.resize(img, None, fx=s, fy=s, interpolation=cv2.INTER_CUBIC); best = min(best, time.perf_counter() - t)
print(f"OpenCV INTER_CUBIC: {best:.3f} s, {out.shape[1]*out.shape[0]/1e6/best:.1f} MP/s out (resize only, no file I/O)")
PY
