#!/usr/bin/python3
"""Makes the WebP test fixtures of this folder with the tools of Debian's "webp" package
(cwebp, img2webp, webpmux) from pictures drawn here with numpy.

Run from this folder: /usr/bin/python3 gen_fixtures.py
The multi-partition lossy fixture comes from gen_partitions.c (see README).
"""
import os
import subprocess
import tempfile

import numpy as np


def pam(path, a):
    h, w, c = a.shape
    kind = {3: "RGB", 4: "RGB_ALPHA"}[c]
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH {c}\nMAXVAL 255\nTUPLTYPE {kind}\nENDHDR\n".encode())
        f.write(a.astype(np.uint8).tobytes())


def picture(w, h, seed, alpha=False):
    """Waves, a ramp, a checkerboard, noise and a sharp disc: every predictor and filter has work."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w].astype(float)
    r = 128 + 100 * np.sin(x / 7.0 + seed) * np.cos(y / 11.0)
    g = x * 255 / max(w - 1, 1)
    b = 255 * ((x // 5 + y // 5) % 2)
    img = np.stack([r, g, b], -1) + rng.normal(0, 20, (h, w, 3))
    disc = (x - w * 0.6) ** 2 + (y - h * 0.4) ** 2 < (min(w, h) * 0.25) ** 2
    img[disc] = [250, 30, 40]
    img = np.clip(img, 0, 255)
    if alpha:
        a = np.clip(255 * np.hypot(x - w / 2, y - h / 2) / (0.5 * np.hypot(w, h)), 0, 255)
        a[: h // 4] = 255
        a[h // 4 : h // 3] = 0
        img = np.concatenate([img, a[..., None]], -1)
    return img


def palette_picture(w, h, colours, seed):
    rng = np.random.default_rng(seed)
    pal = rng.integers(0, 256, (colours, 4))
    pal[:, 3] = rng.choice([0, 128, 255], colours)
    idx = rng.integers(0, colours, (h, w))
    idx[h // 3 : h // 2] = idx[h // 3 : h // 2, :1]
    return pal[idx]


def run(*args):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        def src(name, a):
            p = os.path.join(tmp, name + ".pam")
            pam(p, a)
            return p

        rgb = src("rgb", picture(64, 48, 1))
        rgba = src("rgba", picture(48, 40, 2, alpha=True))
        small = src("small", picture(40, 30, 5))
        for q in (5, 50, 90, 100):
            run("cwebp", "-quiet", "-q", str(q), rgb, "-o", f"lossy_q{q}.webp")
        run("cwebp", "-quiet", "-q", "40", "-nostrong", rgb, "-o", "lossy_simple_filter.webp")
        run("cwebp", "-quiet", "-q", "70", "-sns", "100", "-f", "100", "-sharpness", "6", "-segments", "4",
            "-m", "6", rgb, "-o", "lossy_segments.webp")
        run("cwebp", "-quiet", "-lossless", small, "-o", "lossless.webp")
        run("cwebp", "-quiet", "-z", "9", src("pal", palette_picture(33, 13, 3, 7)), "-o", "lossless_palette.webp")
        for f in ("none", "fast", "best"):
            run("cwebp", "-quiet", "-q", "60", "-alpha_filter", f, rgba, "-o", f"alpha_filter_{f}.webp")
        run("cwebp", "-quiet", "-q", "60", "-alpha_method", "0", rgba, "-o", "alpha_raw.webp")
        run("cwebp", "-quiet", "-lossless", "-exact", rgba, "-o", "alpha_lossless.webp")
        one = src("one", picture(1, 1, 3))
        odd = src("odd", picture(17, 17, 4, alpha=True))
        run("cwebp", "-quiet", "-q", "80", one, "-o", "odd_1x1.webp")
        run("cwebp", "-quiet", "-lossless", one, "-o", "odd_1x1_lossless.webp")
        run("cwebp", "-quiet", "-q", "80", odd, "-o", "odd_17x17.webp")
        run("cwebp", "-quiet", "-lossless", odd, "-o", "odd_17x17_lossless.webp")

        # Extended format with metadata after the image.
        exif = os.path.join(tmp, "exif.bin")
        with open(exif, "wb") as f:
            f.write(b"Exif\0\0MM\0*\0\0\0\x08\0\0")
        run("webpmux", "-set", "exif", exif, "lossy_q50.webp", "-o", "vp8x_exif.webp")

        # Animations: img2webp with a lossy first frame, webpmux with a frame placed at (10, 6).
        f1 = src("f1", picture(40, 30, 8, alpha=True))
        f2 = src("f2", picture(40, 30, 9))
        run("img2webp", "-loop", "0", "-lossy", "-q", "60", f1, "-lossless", f2, "-o", "anim_img2webp.webp")
        w1 = os.path.join(tmp, "f1.webp")
        w2 = os.path.join(tmp, "f2.webp")
        run("cwebp", "-quiet", "-lossless", f1, "-o", w1)
        run("cwebp", "-quiet", "-q", "50", f2, "-o", w2)
        run("webpmux", "-frame", w1, "+100+10+6", "-frame", w2, "+100", "-loop", "0", "-o", "anim_mux.webp")


if __name__ == "__main__":
    main()
