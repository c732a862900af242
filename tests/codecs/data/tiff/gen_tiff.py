#!/usr/bin/python3
"""Makes the TIFF test fixtures in this folder.

A small writer below makes uncompressed base images of every sample layout; tiffcp (libtiff-tools)
then rewrites them with each compression, predictor, planar layout, tiling, byte order and BigTIFF.
Run from anywhere: /usr/bin/python3 gen_tiff.py
The tests compare the decoder against Pillow (python3-pil) reading these files at test time.
"""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 23, 17


def write_tiff(path, width, height, spp, bits, photometric, samples, extra=None, colormap=None, little=True):
    """One uncompressed strip. samples: a list of rows, each a list of per-pixel sample tuples."""
    e = "<" if little else ">"
    row_bytes = (width * spp * bits + 7) // 8
    data = bytearray()
    for row in samples:
        if bits >= 8:
            fmt = {8: "B", 16: "H", 32: "I"}[bits]
            for px in row:
                data += struct.pack(e + fmt * spp, *px)
        else:
            acc, n, out = 0, 0, bytearray()
            for px in row:
                for v in px:
                    acc = acc << bits | v
                    n += bits
                    if n == 8:
                        out.append(acc)
                        acc, n = 0, 0
            if n:
                out.append(acc << (8 - n))
            data += out
        assert len(data) % row_bytes == 0
    entries = [
        (256, 3, [width]),
        (257, 3, [height]),
        (258, 3, [bits] * spp),
        (259, 3, [1]),
        (262, 3, [photometric]),
        (273, 4, [0]),  # patched below
        (277, 3, [spp]),
        (278, 3, [height]),
        (279, 4, [len(data)]),
        (284, 3, [1]),
    ]
    if colormap is not None:
        entries.append((320, 3, colormap))
    if extra is not None:
        entries.append((338, 3, [extra]))
    if photometric == 5:
        entries.append((332, 3, [1]))
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    heap = bytearray()
    heap_start = 8 + ifd_size
    strip_at = None
    body = bytearray()
    for tag, typ, vals in entries:
        fmt = "H" if typ == 3 else "I"
        raw = struct.pack(e + fmt * len(vals), *vals)
        if tag == 273:
            strip_at = (len(body), typ)
        if len(raw) <= 4:
            field = raw.ljust(4, b"\0")
        else:
            field = struct.pack(e + "I", heap_start + len(heap))
            heap += raw
            if len(heap) % 2:
                heap += b"\0"
        body += struct.pack(e + "HHI", tag, typ, len(vals)) + field
    data_at = heap_start + len(heap)
    pos, _ = strip_at
    body[pos + 8:pos + 12] = struct.pack(e + "I", data_at)
    head = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, 8)
    out = head + struct.pack(e + "H", len(entries)) + body + struct.pack(e + "I", 0) + heap + data
    with open(path, "wb") as f:
        f.write(out)


def rgb_rows(maxv):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            r = x * maxv // (W - 1)
            g = y * maxv // (H - 1)
            b = maxv if (x // 3 + y // 3) % 2 else (x * y * 37) % (maxv + 1)
            row.append((r, g, b))
        rows.append(row)
    return rows


def grey_rows(bits):
    m = (1 << bits) - 1
    return [[((x + y * 3) % (m + 1),) for x in range(W)] for y in range(H)]


def tiffcp(src, out, *args):
    subprocess.run(["tiffcp", *args, src, os.path.join(HERE, out)], check=True)


def main():
    tmp = tempfile.mkdtemp()
    try:
        def base(name, *a, **k):
            p = os.path.join(tmp, name)
            write_tiff(p, *a, **k)
            return p

        rgb8 = base("rgb8.tif", W, H, 3, 8, 2, rgb_rows(255))
        tiffcp(rgb8, "rgb8_none_strips.tif", "-c", "none", "-r", "5")
        tiffcp(rgb8, "rgb8_lzw.tif", "-c", "lzw", "-r", "6")
        tiffcp(rgb8, "rgb8_lzw_predictor.tif", "-c", "lzw:2")
        tiffcp(rgb8, "rgb8_deflate_predictor.tif", "-c", "zip:2", "-r", "8")
        tiffcp(rgb8, "rgb8_packbits_big_endian.tif", "-c", "packbits", "-B")
        tiffcp(rgb8, "rgb8_jpeg_ycbcr.tif", "-c", "jpeg:90", "-r", "16")
        tiffcp(rgb8, "rgb8_jpeg_rgb.tif", "-c", "jpeg:r:90")
        tiffcp(rgb8, "rgb8_planar_lzw.tif", "-p", "separate", "-c", "lzw", "-r", "7")
        tiffcp(rgb8, "rgb8_tiles_deflate.tif", "-t", "-w", "16", "-l", "16", "-c", "zip")
        tiffcp(rgb8, "rgb8_tiles_planar_packbits.tif", "-t", "-w", "16", "-l", "16", "-p", "separate",
               "-c", "packbits")
        tiffcp(rgb8, "rgb8_tiles_jpeg.tif", "-t", "-w", "16", "-l", "16", "-c", "jpeg:90")
        tiffcp(rgb8, "rgb8_bigtiff_lzw.tif", "-8", "-c", "lzw", "-r", "9")

        rgb16 = base("rgb16.tif", W, H, 3, 16, 2, rgb_rows(65535))
        tiffcp(rgb16, "rgb16_deflate_predictor.tif", "-c", "zip:2")
        tiffcp(rgb16, "rgb16_lzw_predictor_big_endian.tif", "-c", "lzw:2", "-B")

        g1 = base("grey1.tif", W, H, 1, 1, 1, grey_rows(1))
        tiffcp(g1, "grey1_packbits.tif", "-c", "packbits")
        tiffcp(g1, "grey1_lsb_fill.tif", "-f", "lsb2msb", "-c", "lzw")
        w1 = base("white1.tif", W, H, 1, 1, 0, grey_rows(1))
        tiffcp(w1, "white1_none.tif", "-c", "none")
        g4 = base("grey4.tif", W, H, 1, 4, 1, grey_rows(4))
        tiffcp(g4, "grey4_lzw.tif", "-c", "lzw")
        g2 = base("grey2.tif", W, H, 1, 2, 1, grey_rows(2))
        tiffcp(g2, "grey2_none.tif", "-c", "none")

        cmap4 = [(i * 4111) % 65536 for i in range(16)] + [65535 - i * 4000 for i in range(16)] + \
                [(i * i * 250) % 65536 for i in range(16)]
        p4 = base("palette4.tif", W, H, 1, 4, 3, grey_rows(4), colormap=cmap4)
        tiffcp(p4, "palette4_lzw.tif", "-c", "lzw")
        cmap8 = [(i * 257 * 7) % 65536 for i in range(256)] + [i * 257 for i in range(256)] + \
                [(255 - i) * 257 for i in range(256)]
        p8 = base("palette8.tif", W, H, 1, 8, 3, [[((x * 11 + y * 5) % 256,) for x in range(W)] for y in range(H)],
                  colormap=cmap8)
        tiffcp(p8, "palette8_deflate.tif", "-c", "zip")

        cmyk = [[((x * 11) % 256, (y * 15) % 256, (x * y) % 256, 40 if (x + y) % 3 else 200) for x in range(W)]
                for y in range(H)]
        c = base("cmyk.tif", W, H, 4, 8, 5, cmyk)
        tiffcp(c, "cmyk_lzw.tif", "-c", "lzw")

        def rgba_rows(premultiplied):
            rows = []
            for y in range(H):
                row = []
                for x in range(W):
                    a = (x * 23 + y * 7) % 256 if (x + y) % 5 else (0 if x % 2 else 255)
                    r, g, b = (x * 11) % 256, (y * 15) % 256, 200
                    if premultiplied:
                        r, g, b = r * a // 255, g * a // 255, b * a // 255
                    row.append((r, g, b, a))
                rows.append(row)
            return rows

        assoc = base("rgba_assoc.tif", W, H, 4, 8, 2, rgba_rows(True), extra=1)
        tiffcp(assoc, "rgba_associated_lzw.tif", "-c", "lzw")
        unassoc = base("rgba_unassoc.tif", W, H, 4, 8, 2, rgba_rows(False), extra=2)
        tiffcp(unassoc, "rgba_unassociated_tiles.tif", "-t", "-w", "16", "-l", "16", "-c", "zip:2")
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
