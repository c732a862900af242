#!/usr/bin/python3
"""Makes the JPEG test fixtures in this folder.

Needs cjpeg (libjpeg-turbo-progs), exiftool (libimage-exiftool-perl), python3-pil, gcc and
libjpeg62-turbo-dev. Run from anywhere: /usr/bin/python3 gen_jpeg.py
The tests compare the decoder against `djpeg -dct int` run on these files at test time.
"""
import os
import shutil
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(w, h):
    """Smooth ramps, hard edges and fine texture, so every frequency band carries something."""
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            r = x * 255 // max(w - 1, 1)
            g = y * 255 // max(h - 1, 1)
            b = 220 if (x // 5 + y // 4) % 2 else 30
            if (x * x + y * y) % 11 == 0:
                r, g = 255 - r, 255 - g
            px[x, y] = (r, g, (b + x * 3) % 256)
    return im


def cjpeg(src, out, *args):
    subprocess.run(["cjpeg", *args, "-outfile", os.path.join(HERE, out), src], check=True)


def patch(name, out, fn):
    data = bytearray(open(os.path.join(HERE, name), "rb").read())
    open(os.path.join(HERE, out), "wb").write(fn(data))


def drop_segment(data, code):
    """Removes the first marker segment with the given code."""
    i = 2
    while i + 4 <= len(data):
        assert data[i] == 0xFF
        length = data[i + 2] << 8 | data[i + 3]
        if data[i + 1] == code:
            return data[:i] + data[i + 2 + length:]
        i += 2 + length
    raise ValueError("segment not found")


def rename_components(data, ids):
    """Gives the components of the frame and of every scan new identifier bytes."""
    old = None
    i = 2
    while i + 4 <= len(data):
        code = data[i + 1]
        length = data[i + 2] << 8 | data[i + 3]
        p = i + 4
        if code in (0xC0, 0xC1, 0xC2):
            n = data[p + 5]
            old = [data[p + 6 + 3 * k] for k in range(n)]
            for k in range(n):
                data[p + 6 + 3 * k] = ids[k]
        elif code == 0xDA:
            n = data[p]
            for k in range(n):
                data[p + 1 + 2 * k] = ids[old.index(data[p + 1 + 2 * k])]
            break
        i += 2 + length
    return data


def main():
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "src.ppm")
        pattern(37, 29).save(src)
        cjpeg(src, "baseline_420.jpg", "-quality", "90", "-sample", "2x2")
        cjpeg(src, "baseline_422.jpg", "-quality", "90", "-sample", "2x1")
        cjpeg(src, "baseline_444.jpg", "-quality", "90", "-sample", "1x1")
        cjpeg(src, "baseline_440.jpg", "-quality", "90", "-sample", "1x2")
        cjpeg(src, "baseline_411.jpg", "-quality", "90", "-sample", "4x1")
        cjpeg(src, "baseline_31.jpg", "-quality", "90", "-sample", "3x1")
        cjpeg(src, "optimized.jpg", "-quality", "95", "-optimize")
        cjpeg(src, "grey.jpg", "-quality", "90", "-grayscale")
        cjpeg(src, "rgb.jpg", "-quality", "90", "-rgb")
        cjpeg(src, "progressive_420.jpg", "-quality", "90", "-progressive")
        cjpeg(src, "progressive_444.jpg", "-quality", "90", "-progressive", "-sample", "1x1")
        cjpeg(src, "progressive_grey.jpg", "-quality", "90", "-progressive", "-grayscale")

        big = os.path.join(tmp, "big.ppm")
        pattern(70, 52).save(big)
        cjpeg(big, "restart_rows.jpg", "-quality", "80", "-restart", "1")
        cjpeg(big, "restart_blocks_progressive.jpg", "-quality", "80", "-progressive", "-restart", "3B")

        # The same coefficients rewritten as progressive scans (successive approximation included).
        for name in ("baseline_420", "restart_rows"):
            with open(os.path.join(HERE, "lossless_progressive_%s.jpg" % name), "wb") as out:
                subprocess.run(["jpegtran", "-progressive", os.path.join(HERE, name + ".jpg")], stdout=out, check=True)

        # The same YCbCr data without its JFIF segment, and an RGB file whose component ids say so.
        patch("baseline_444.jpg", "no_jfif.jpg", lambda d: drop_segment(d, 0xE0))
        patch("rgb.jpg", "rgb_ids_only.jpg", lambda d: drop_segment(d, 0xEE))

        cmyk = Image.new("CMYK", (26, 18))
        px = cmyk.load()
        for y in range(18):
            for x in range(26):
                px[x, y] = (x * 9, y * 14, (x * 7 + y * 13) % 256, 40 if (x // 4 + y // 4) % 2 else 200)
        cmyk.save(os.path.join(HERE, "cmyk_adobe.jpg"), quality=92)

        exe = os.path.join(tmp, "make_ycck")
        subprocess.run(["gcc", "-O1", "-o", exe, os.path.join(HERE, "make_ycck.c"), "-ljpeg"], check=True)
        subprocess.run([exe, os.path.join(HERE, "ycck_adobe.jpg"), "26", "18"], check=True)

        small = os.path.join(tmp, "small.ppm")
        pattern(21, 13).save(small)
        cjpeg(small, "orient_base.jpg", "-quality", "90")
        for o in range(1, 9):
            out = os.path.join(HERE, "orient_%d.jpg" % o)
            shutil.copy(os.path.join(HERE, "orient_base.jpg"), out)
            subprocess.run(["exiftool", "-q", "-overwrite_original", "-n", "-Orientation=%d" % o, out], check=True)
        os.remove(os.path.join(HERE, "orient_base.jpg"))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
