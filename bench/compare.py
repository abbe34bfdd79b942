#!/usr/bin/python3
"""Speed and quality of the engine against ImageMagick, libvips and OpenCV.

Speed: megapixels out per second for enlarging each photograph (first
enlarged to about 1.5 megapixels, so the work outweighs start-up) x2 and x4,
with one thread and with all threads, best of three runs. The engine's and
OpenCV's figures are the resize alone, in process; ImageMagick's and
libvips' are whole commands reading and writing uncompressed files (PPM for
ImageMagick, the native .v format for libvips), so they include that I/O.

Quality: each photograph is reduced by k with OpenCV's area filter, then
enlarged back by k with each method and scored against the original (PSNR and
SSIM on the luma, a border of 8 pixels left out). The engine places its output
samples at x / k in the source (corner-aligned) and its fractal scalers a
fraction of a pixel off again, while the other tools centre their samples, so
every result is first aligned: it is shifted by the sub-pixel offset (steps of
1/8 pixel within +-2 pixels) that scores best, for every method alike.

    bench/compare.py BUILD_DIR [photo.png ...]
Without photos it uses the photographs of scikit-image's data set.
"""
import os
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/release"
BENCH = os.path.join(BUILD, "bench", "scalebench", "scalebench")
ALL = os.cpu_count() or 1


def photos():
    if len(sys.argv) > 2:
        return sys.argv[2:]
    from skimage import data
    out = []
    tmp = tempfile.mkdtemp()
    for name in ("astronaut", "chelsea", "coffee"):
        img = getattr(data, name)()
        path = os.path.join(tmp, name + ".png")
        cv2.imwrite(path, cv2.cvtColor(img, cv2.COLOR_RGB2BGR))
        out.append(path)
    return out


def run(cmd, env=None):
    e = dict(os.environ)
    if env:
        e.update(env)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=e)


def engine(src, dst, k, threads, quality):
    """Runs the driver; returns its own in-process megapixels per second."""
    out = subprocess.run([BENCH, "--in", src, "--scale", str(k), "--quality", str(quality), "--threads",
                          str(threads), "--out", dst], check=True, capture_output=True, text=True).stdout
    return float(out.split(" MP/s out")[0].split(", ")[-1])


def magick(src, dst, k, threads, filt):
    run(["convert", "-limit", "thread", str(threads), src, "-filter", filt, "-resize", f"{int(k * 100)}%", dst])


def vips(src, dst, k, threads, kernel):
    run(["vips", "resize", src, dst, str(k), "--kernel", kernel], env={"VIPS_CONCURRENCY": str(threads)})


def opencv(src, dst, k, threads, interp):
    """Resizes in process; returns megapixels out per second of the resize alone."""
    cv2.setNumThreads(threads)
    img = cv2.imread(src, cv2.IMREAD_UNCHANGED)
    t = time.perf_counter()
    out = cv2.resize(img, None, fx=k, fy=k, interpolation=interp)
    rate = out.shape[0] * out.shape[1] / 1e6 / (time.perf_counter() - t)
    cv2.imwrite(dst, out)
    return rate


METHODS = [
    ("Scalora bicubic (16)", lambda s, d, k, t: engine(s, d, k, t, 16)),
    ("Scalora reduction (0)", lambda s, d, k, t: engine(s, d, k, t, 0)),
    ("Scalora fractal (15)", lambda s, d, k, t: engine(s, d, k, t, 15)),
    ("Scalora fast fractal (32)", lambda s, d, k, t: engine(s, d, k, t, 32)),
    ("ImageMagick Catrom", lambda s, d, k, t: magick(s, d, k, t, "Catrom")),
    ("ImageMagick Lanczos", lambda s, d, k, t: magick(s, d, k, t, "Lanczos")),
    ("libvips cubic", lambda s, d, k, t: vips(s, d, k, t, "cubic")),
    ("libvips lanczos3", lambda s, d, k, t: vips(s, d, k, t, "lanczos3")),
    ("OpenCV cubic", lambda s, d, k, t: opencv(s, d, k, t, cv2.INTER_CUBIC)),
    ("OpenCV Lanczos4", lambda s, d, k, t: opencv(s, d, k, t, cv2.INTER_LANCZOS4)),
]


def luma(img):
    img = img.astype(np.float64)
    if img.ndim == 3:
        img = 0.114 * img[..., 0] + 0.587 * img[..., 1] + 0.299 * img[..., 2]
    return img


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def ssim(a, b):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    blur = lambda x: cv2.GaussianBlur(x, (11, 11), 1.5)
    ma, mb = blur(a), blur(b)
    va, vb, cov = blur(a * a) - ma * ma, blur(b * b) - mb * mb, blur(a * b) - ma * mb
    m = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(m.mean())


def aligned_scores(ref, out):
    h, w = ref.shape
    out = out[:h, :w]
    b = 8
    best = (-1.0, 0.0, (0, 0))
    for dy in np.arange(-2, 2.01, 0.125):
        for dx in np.arange(-2, 2.01, 0.125):
            m = np.float32([[1, 0, dx], [0, 1, dy]])
            moved = cv2.warpAffine(out, m, (w, h), flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REFLECT)
            p = psnr(ref[b:-b, b:-b], moved[b:-b, b:-b])
            if p > best[0]:
                best = (p, 0.0, (dx, dy))
    dx, dy = best[2]
    moved = cv2.warpAffine(out, np.float32([[1, 0, dx], [0, 1, dy]]), (w, h), flags=cv2.INTER_CUBIC,
                           borderMode=cv2.BORDER_REFLECT)
    return best[0], ssim(ref[b:-b, b:-b], moved[b:-b, b:-b])


def main():
    files = photos()
    tmp = tempfile.mkdtemp()
    print(f"photos: {', '.join(os.path.basename(f) for f in files)}; {ALL} processors\n")
    print("| method | x2 MP/s 1 thread | x2 MP/s all | x4 MP/s 1 thread | x4 MP/s all | "
          "PSNR x2 | SSIM x2 | PSNR x4 | SSIM x4 |")
    print("|---|---|---|---|---|---|---|---|---|")
    # Larger inputs for the speed columns, in the formats each tool reads fastest.
    speed_inputs = []
    for src in files:
        img = cv2.imread(src, cv2.IMREAD_COLOR)
        f = (1.5e6 / (img.shape[0] * img.shape[1])) ** 0.5
        big = cv2.resize(img, None, fx=f, fy=f, interpolation=cv2.INTER_LANCZOS4)
        base = os.path.join(tmp, os.path.basename(src)[:-4] + "-big")
        cv2.imwrite(base + ".png", big)
        cv2.imwrite(base + ".ppm", big)
        run(["vips", "copy", base + ".png", base + ".v"])
        speed_inputs.append((base, big.shape[0] * big.shape[1]))
    for name, fn in METHODS:
        speeds = []
        for k in (2, 4):
            for threads in (1, ALL):
                rates = []
                for base, pixels in speed_inputs:
                    if name.startswith("ImageMagick"):
                        src, dst = base + ".ppm", os.path.join(tmp, "speed.ppm")
                    elif name.startswith("libvips"):
                        src, dst = base + ".v", os.path.join(tmp, "speed.v")
                    else:
                        src, dst = base + ".png", os.path.join(tmp, "speed.ppm")
                    best = 0.0
                    for _ in range(3):
                        t = time.perf_counter()
                        r = fn(src, dst, k, threads)
                        if r is None:  # whole command timed here
                            r = pixels * k * k / 1e6 / (time.perf_counter() - t)
                        best = max(best, r)
                    rates.append(best)
                speeds.append(sum(rates) / len(rates))
        scores = []
        for k in (2, 4):
            ps, ss = [], []
            for src in files:
                orig = cv2.imread(src, cv2.IMREAD_COLOR)
                h, w = orig.shape[:2]
                h, w = h - h % k, w - w % k
                orig = orig[:h, :w]
                small = cv2.resize(orig, (w // k, h // k), interpolation=cv2.INTER_AREA)
                small_path = os.path.join(tmp, "small.png")
                cv2.imwrite(small_path, small)
                out_path = os.path.join(tmp, "up.png")
                fn(small_path, out_path, k, ALL)
                out = cv2.imread(out_path, cv2.IMREAD_COLOR)
                p, s = aligned_scores(luma(orig), luma(out))
                ps.append(p)
                ss.append(s)
            scores += [np.mean(ps), np.mean(ss)]
        print(f"| {name} | {speeds[0]:.1f} | {speeds[1]:.1f} | {speeds[2]:.1f} | {speeds[3]:.1f} | "
              f"{scores[0]:.2f} | {scores[1]:.4f} | {scores[2]:.2f} | {scores[3]:.4f} |", flush=True)


if __name__ == "__main__":
    main()
