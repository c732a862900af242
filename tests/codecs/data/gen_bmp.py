#!/usr/bin/python3
"""Writes the bitmap fixtures in bmp/ and bmp_expected.txt, Pillow's decoding of each as RGBA.

The hand-built files cover each header, depth and row order; a few more come from Pillow's and
ImageMagick's (/usr/bin/convert) own writers. Each line of bmp_expected.txt is
"<file> <width> <height> <RGBA bytes in hex>". Run with /usr/bin/python3 from this folder.
"""
import io
import os
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "bmp")


def pattern(w, h, salt):
    """Deterministic pseudo-random bytes."""
    x = 0x12345 + salt * 7919
    out = bytearray()
    for _ in range(w * h * 4):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 255)
    return out


def pad(row):
    return row + b"\0" * ((-len(row)) % 4)


def pack_indices(idx, bits):
    out = bytearray()
    acc = 0
    n = 0
    for v in idx:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc = n = 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def info_header(size, w, h, bits, compression=0, colours_used=0, masks=None, image_size=0):
    hdr = struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, compression, image_size, 2835, 2835,
                      colours_used, 0)
    if masks is not None and size > 40:
        hdr += struct.pack("<4I", *masks)
    return hdr + b"\0" * (size - len(hdr))


def core_header(w, h, bits):
    return struct.pack("<IHhHH", 12, w, h, 1, bits)


def file_with(dib, table_and_masks_len_after_header):
    offset = 14 + table_and_masks_len_after_header
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def build(header, extra, rows_bottom_to_top_or_stored):
    """extra: masks after a 40-byte header and the colour table; rows in stored order."""
    pixels = b"".join(pad(r) for r in rows_bottom_to_top_or_stored)
    dib = header + extra + pixels
    return file_with(dib, len(header) + len(extra))


def palette_file(name, w, h, bits, colours, core=False, top_down=False, colours_used=0):
    rnd = pattern(w, h, bits + len(name))
    prnd = pattern(16, 16, colours + len(name))
    pal = [(prnd[3 * i], prnd[3 * i + 1], prnd[3 * i + 2]) for i in range(colours)]
    # Pillow shows indexes past a short table as grey, where ours are black: stay inside the table.
    idx = [rnd[i] % colours for i in range(w * h)]
    rows = [pack_indices(idx[y * w:(y + 1) * w], bits) for y in range(h)]
    stored = rows if top_down else rows[::-1]
    if core:
        table = b"".join(struct.pack("BBB", b, g, r) for r, g, b in pal)
        header = core_header(w, -h if top_down else h, bits)
    else:
        table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in pal)
        header = info_header(40, w, -h if top_down else h, bits, colours_used=colours_used)
    write(name, build(header, table, stored))


def direct_file(name, w, h, bits, header_size=40, compression=0, masks=None, top_down=False,
                core=False, alpha_zero=False):
    rnd = pattern(w, h, bits * 3 + header_size + len(name))
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            i = 4 * (y * w + x)
            if bits == 24:
                row += rnd[i:i + 3]
            elif bits == 16:
                row += rnd[i:i + 2]
            else:
                px = bytearray(rnd[i:i + 4])
                if alpha_zero:
                    px[3] = 0
                row += px
        rows.append(bytes(row))
    stored = rows if top_down else rows[::-1]
    hh = -h if top_down else h
    extra = b""
    if core:
        header = core_header(w, hh, bits)
    else:
        header = info_header(header_size, w, hh, bits, compression, masks=masks)
        if header_size == 40 and masks is not None:
            extra = struct.pack("<%dI" % len(masks), *masks)
    write(name, build(header, extra, stored))


written = []


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    written.append(name)


def from_pillow(name, im):
    buf = io.BytesIO()
    im.save(buf, "BMP")
    write(name, buf.getvalue())


def from_imagemagick(name, args, src):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "src.png")
        src.save(png)
        out = os.path.join(tmp, "out.bmp")
        # The last argument is the output format prefix, such as "BMP3:".
        subprocess.run(["/usr/bin/convert", png] + args[:-1] + [args[-1] + out], check=True)
        with open(out, "rb") as f:
            write(name, f.read())


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))

    palette_file("pal1.bmp", 13, 5, 1, 2)
    palette_file("pal4.bmp", 13, 5, 4, 16)
    palette_file("pal4_used5.bmp", 9, 4, 4, 5, colours_used=5)
    palette_file("pal8.bmp", 11, 6, 8, 256)
    palette_file("pal8_topdown.bmp", 11, 6, 8, 256, top_down=True)
    palette_file("pal8_core.bmp", 7, 3, 8, 256, core=True)
    palette_file("pal1_core.bmp", 19, 3, 1, 2, core=True)
    direct_file("rgb24.bmp", 13, 5, 24)
    direct_file("rgb24_topdown.bmp", 13, 5, 24, top_down=True)
    direct_file("rgb24_core.bmp", 6, 4, 24, core=True)
    direct_file("rgb16_555.bmp", 7, 3, 16)
    direct_file("rgb16_565.bmp", 7, 3, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F))
    direct_file("rgb16_565_v4.bmp", 7, 3, 16, header_size=108, compression=3,
                masks=(0xF800, 0x07E0, 0x001F, 0))
    direct_file("rgb32_zero_alpha.bmp", 5, 4, 32, alpha_zero=True)
    direct_file("rgba32_v5.bmp", 5, 4, 32, header_size=124, compression=3,
                masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
    direct_file("rgba32_v5_topdown.bmp", 5, 4, 32, header_size=124, compression=3,
                masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), top_down=True)
    direct_file("rgba32_v4_rgba_order.bmp", 5, 4, 32, header_size=108, compression=3,
                masks=(0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000))
    direct_file("rgbx32_bitfields.bmp", 5, 4, 32, compression=3, masks=(0x00FF0000, 0x0000FF00, 0x000000FF))

    src = Image.frombytes("RGBA", (9, 7), bytes(pattern(9, 7, 99)))
    from_pillow("pillow_rgb.bmp", src.convert("RGB"))
    from_pillow("pillow_l.bmp", src.convert("L"))
    from_pillow("pillow_1.bmp", src.convert("1"))
    from_pillow("pillow_p.bmp", src.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=200))
    grad = Image.new("RGBA", (12, 6))
    grad.putdata([(x * 20, y * 40, (x + y) * 12, 255 if (x + y) % 3 else 128)
                  for y in range(6) for x in range(12)])
    from_imagemagick("im_v5_alpha.bmp", ["BMP:"], grad)
    from_imagemagick("im_bmp3_24.bmp", ["-alpha", "off", "BMP3:"], grad)
    from_imagemagick("im_bmp3_4bit.bmp", ["-alpha", "off", "-colors", "12", "-type", "Palette", "BMP3:"], grad)
    from_imagemagick("im_rgb565.bmp", ["-alpha", "off", "-define", "bmp:subtype=RGB565", "BMP:"], grad)

    with open(os.path.join(HERE, "bmp_expected.txt"), "w") as f:
        for name in written:
            im = Image.open(os.path.join(OUT, name))
            rgba = im.convert("RGBA")
            f.write("%s %d %d %s\n" % (name, rgba.width, rgba.height, rgba.tobytes().hex()))


main()
