#!/usr/bin/python3
"""Makes the PNG fixture matrix in png/: every colour type and bit depth, plain and interlaced, with
transparency chunks, written by Pillow and ImageMagick. Beside each NAME.png it writes NAME.rgba, the
pixels as Pillow decodes them to 8-bit RGBA (16-bit samples reduced to their high byte).

Run from this folder: /usr/bin/python3 gen_png.py   (needs python3-pil, python3-numpy, imagemagick)
"""
import os
import struct
import subprocess
import zlib

import numpy as np
from PIL import Image

W, H = 23, 17
OUT = "png"


def pattern(channels, maxval):
    y, x = np.mgrid[0:H, 0:W]
    planes = [(x * 11 + y * 5) % (maxval + 1), (x * y * 7 + 3) % (maxval + 1),
              ((x ^ y) * 29 + 101) % (maxval + 1), (x * 13 + y * 17 + 50) % (maxval + 1)]
    return np.stack(planes[:channels], axis=-1)


def ihdr(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[12:16] == b"IHDR"
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    return ctype, depth, interlace


def expected_rgba(path):
    im = Image.open(path)
    ctype, depth, _ = ihdr(path)
    if ctype == 0 and depth < 8 and "transparency" in im.info:
        # Pillow scales the samples to 8 bits; the key compares the samples at their own depth.
        g = np.array(im.convert("L"), dtype=np.uint32)
        key = im.info["transparency"] * (255 // ((1 << depth) - 1))
        alpha = np.where(g == key, 0, 255).astype(np.uint8)
        g = g.astype(np.uint8)
        return np.stack([g, g, g, alpha], axis=-1).tobytes()
    if ctype == 0 and depth == 16:
        a = np.array(im, dtype=np.uint32)
        g = (a >> 8).astype(np.uint8)
        key = im.info.get("transparency")
        alpha = np.where(a == key, 0, 255).astype(np.uint8) if key is not None else np.full_like(g, 255)
        return np.stack([g, g, g, alpha], axis=-1).tobytes()
    return im.convert("RGBA").tobytes()


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(samples, depth):
    """samples: 1-D sequence of sample values of one row, all channels interleaved."""
    if depth == 16:
        return b"".join(struct.pack(">H", int(v)) for v in samples)
    if depth == 8:
        return bytes(int(v) for v in samples)
    out, acc, n = bytearray(), 0, 0
    for v in samples:
        acc = (acc << depth) | int(v)
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def filter_row(ftype, row, prev, unit):
    out = bytearray()
    for i, x in enumerate(row):
        a = row[i - unit] if i >= unit else 0
        b = prev[i]
        c = prev[i - unit] if i >= unit else 0
        if ftype == 0:
            pred = 0
        elif ftype == 1:
            pred = a
        elif ftype == 2:
            pred = b
        elif ftype == 3:
            pred = (a + b) // 2
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out.append((x - pred) & 255)
    return bytes([ftype]) + bytes(out)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(name, samples, ctype, depth, interlace, plte=None, trns=None):
    """samples: H x W x channels array of sample values."""
    h, w, ch = samples.shape
    unit = max(1, ch * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw, k = b"", 0
    for x0, y0, dx, dy in passes:
        sub = samples[y0::dy, x0::dx]
        if sub.shape[0] == 0 or sub.shape[1] == 0:
            continue
        prev = None
        for r in sub:
            row = pack_row(r.reshape(-1), depth)
            if prev is None:
                prev = bytes(len(row))
            raw += filter_row(k % 5, row, prev, unit)
            prev = row
            k += 1
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, interlace))
    if plte is not None:
        data += chunk(b"PLTE", plte)
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path = os.path.join(OUT, name + ".png")
    with open(path, "wb") as f:
        f.write(data)
    return path


def magick(src, dst, *opts):
    subprocess.run(["convert", src, *opts, dst], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))
    made = []

    def pil(name, im, **kw):
        path = os.path.join(OUT, name + ".png")
        im.save(path, **kw)
        made.append(path)
        return path

    # Pillow: grey 1, 8 and 16 bits, RGB, palettes of 1 to 8 bits, grey+alpha, RGBA, tRNS keys.
    g8 = Image.fromarray(pattern(1, 255)[:, :, 0].astype(np.uint8), "L")
    pil("g1_pil", g8.point(lambda v: 255 if v > 127 else 0).convert("1"))
    pil("g8", g8)
    pil("g8_trns", g8, transparency=int(pattern(1, 255)[3, 4, 0]))
    g16 = Image.fromarray((pattern(1, 65535)[:, :, 0] * 7 % 65536).astype(np.uint16), "I;16")
    pil("g16", g16)
    rgb = Image.fromarray(pattern(3, 255).astype(np.uint8), "RGB")
    pil("rgb8", rgb)
    pil("rgb8_trns", rgb, transparency=tuple(int(v) for v in pattern(3, 255)[5, 6]))
    pil("ga8", Image.fromarray(pattern(2, 255).astype(np.uint8), "LA"))
    pil("rgba8", Image.fromarray(pattern(4, 255).astype(np.uint8), "RGBA"))
    for bits in (1, 2, 4, 8):
        n = 1 << bits
        idx = Image.fromarray((pattern(1, n - 1)[:, :, 0]).astype(np.uint8), "P")
        pal = []
        for i in range(n):
            pal += [(i * 37) % 256, (i * 91 + 7) % 256, (255 - i * 13) % 256]
        idx.putpalette(pal)
        pil("p%d" % bits, idx, bits=bits)
        # Transparency for fewer entries than the palette has: the rest stay opaque.
        trns = bytes((i * 60) % 256 for i in range(max(1, n // 2)))
        pil("p%d_trns" % bits, idx, bits=bits, transparency=trns)

    # ImageMagick: the 16-bit colour types, with adaptive filtering.
    for name, src, ctype in (("rgb16", "rgb8", 2), ("ga16", "ga8", 4), ("rgba16", "rgba8", 6)):
        path = os.path.join(OUT, name + ".png")
        magick(os.path.join(OUT, src + ".png"), path, "-depth", "16", "-evaluate", "multiply", "0.9",
               "-define", "png:bit-depth=16", "-define", "png:color-type=%d" % ctype,
               "-define", "png:compression-filter=5")
        made.append(path)

    # ImageMagick's interlaced copies of the 8- and 16-bit grey and colour images.
    for name in ("g8", "g8_trns", "g16", "rgb8", "rgb8_trns", "ga8", "rgba8", "rgb16", "ga16", "rgba16"):
        path = os.path.join(OUT, name + ".png")
        ctype, depth, _ = ihdr(path)
        dst = os.path.join(OUT, name + "_i.png")
        magick(path, dst, "-interlace", "PNG", "-define", "png:bit-depth=%d" % depth,
               "-define", "png:color-type=%d" % ctype, "-define", "png:compression-filter=5")
        made.append(dst)

    # Our own small writer for what neither tool writes on request: grey of 2 and 4 bits, grey keys
    # at low depths, and interlaced palette and low-depth grey images; it cycles through all five
    # row filters.
    for bits in (1, 2, 4):
        samples = pattern(1, (1 << bits) - 1)
        for il in (0, 1):
            suffix = "_i" if il else ""
            made.append(write_png("g%d%s" % (bits, suffix), samples, 0, bits, il))
            made.append(write_png("g%d_trns%s" % (bits, suffix), samples, 0, bits, il,
                                  trns=struct.pack(">H", int(samples[2, 3, 0]))))
    for bits in (1, 2, 4, 8):
        src = Image.open(os.path.join(OUT, "p%d.png" % bits))
        idx = np.array(src)[:, :, None]
        plte = bytes(src.getpalette()[: 3 * (1 << bits)])
        trns = bytes((i * 60) % 256 for i in range(max(1, (1 << bits) // 2)))
        made.append(write_png("p%d_i" % bits, idx, 3, bits, 1, plte=plte))
        made.append(write_png("p%d_trns_i" % bits, idx, 3, bits, 1, plte=plte, trns=trns))

    seen = set()
    for path in made:
        ctype, depth, interlace = ihdr(path)
        seen.add((ctype, depth, interlace))
        with open(path[:-4] + ".rgba", "wb") as f:
            f.write(expected_rgba(path))
        print("%-18s type %d depth %2d interlace %d" % (os.path.basename(path), ctype, depth, interlace))
    want = {(t, d, i) for t, ds in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)),
                                    (6, (8, 16))) for d in ds for i in (0, 1)}
    missing = want - seen
    assert not missing, "matrix incomplete: %s" % sorted(missing)


if __name__ == "__main__":
    main()
