#!/usr/bin/python3
"""Writes the GIF fixtures in gif/ and gif_expected.txt, Pillow's first frame of each as RGBA.

Files come from Pillow's writer, from gifsicle and giflib-tools (gif2rgb, giftool) and from the
small writer below, whose LZW encoder can leave out clear and end codes. Each line of
gif_expected.txt is "<file> <width> <height> <RGBA bytes in hex>".

Pillow's picture is taken with two changes where our decoder means to differ: every pixel outside
the first image's rectangle is transparent black, where Pillow shows the background colour, and
every fully transparent pixel is (0, 0, 0, 0), where Pillow keeps the palette colour under alpha 0.
Run with /usr/bin/python3 from this folder.
"""
import os
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gif")
written = []


def pattern(n, salt):
    x = 0x2468 + salt * 7919
    out = bytearray()
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 255)
    return out


def picture(w, h, salt):
    """Smooth gradients with some noise, as an RGB image."""
    rnd = pattern(w * h, salt)
    data = bytearray()
    for y in range(h):
        for x in range(w):
            n = rnd[y * w + x] % 24
            data += bytes(((x * 255 // max(w - 1, 1) + n) & 255, (y * 255 // max(h - 1, 1)) & 255,
                           ((x + y) * 5 + n) & 255))
    return Image.frombytes("RGB", (w, h), bytes(data))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    written.append(name)


def run(args, stdin=None):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, input=stdin).stdout


# ---- a small GIF writer ------------------------------------------------------------------------

def lzw(indices, min_code, clear_when_full=True, end_code=True):
    clear, end = 1 << min_code, (1 << min_code) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 255)
            acc >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, min_code + 1, clear + 2

    table, size, nxt = reset()
    emit(clear, size)
    w = bytes([indices[0]])
    for k in indices[1:]:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        if nxt > (1 << size) - 1 and size < 12:
            size += 1
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
        elif clear_when_full:
            emit(clear, size)
            table, size, nxt = reset()
        w = bytes([k])
    emit(table[w], size)
    if nxt > (1 << size) - 1 and size < 12:
        size += 1
    if end_code:
        emit(end, size)
    if nbits:
        out.append(acc & 255)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\0"


def table_bits(n):
    bits = 0
    while (2 << bits) < n:
        bits += 1
    return bits


def palette_bytes(pal, bits):
    return b"".join(bytes(c) for c in pal) + b"\0" * (3 * ((2 << bits) - len(pal)))


def gif(screen, frames, global_pal=None, version=b"GIF89a"):
    """frames: dicts with left, top, w, h, indices, and optionally pal (local), interlace, min_code,
    transparent, clear_when_full, end_code, pre (raw extension bytes before the frame)."""
    out = bytearray(version + struct.pack("<HH", *screen))
    if global_pal:
        bits = table_bits(len(global_pal))
        out += bytes([0x80 | bits << 4 | bits, 0, 0]) + palette_bytes(global_pal, bits)
    else:
        out += b"\0\0\0"
    for f in frames:
        out += f.get("pre", b"")
        if "transparent" in f:
            out += b"\x21\xf9\x04\x01\0\0" + bytes([f["transparent"]]) + b"\0"
        flags = 0x40 if f.get("interlace") else 0
        local = b""
        if "pal" in f:
            bits = table_bits(len(f["pal"]))
            flags |= 0x80 | bits
            local = palette_bytes(f["pal"], bits)
        out += b"\x2c" + struct.pack("<HHHHB", f["left"], f["top"], f["w"], f["h"], flags) + local
        idx = f["indices"]
        if f.get("interlace"):
            rows = [idx[y * f["w"]:(y + 1) * f["w"]] for y in range(f["h"])]
            order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, f["h"], step)]
            idx = b"".join(rows[y] for y in order)
        mc = f.get("min_code", 8)
        out += bytes([mc]) + sub_blocks(lzw(idx, mc, f.get("clear_when_full", True), f.get("end_code", True)))
    return bytes(out) + b"\x3b"


def colours(n, salt):
    rnd = pattern(3 * n, salt)
    return [tuple(rnd[3 * i:3 * i + 3]) for i in range(n)]


def first_rect(data):
    """The rectangle of the first image descriptor."""
    pos = 13
    if data[10] & 0x80:
        pos += 3 * (2 << (data[10] & 7))
    while data[pos] == 0x21:
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    assert data[pos] == 0x2C
    return struct.unpack("<HHHH", data[pos + 1:pos + 9])


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))
    tmp = tempfile.mkdtemp()
    base_png = os.path.join(tmp, "base.png")

    # Pillow's writer: 64 and 256 colours, then noise that fills the code table several times.
    pic = picture(37, 23, 1)
    pic.save(base_png)
    p64 = pic.convert("P", palette=Image.ADAPTIVE, colors=64)
    base = os.path.join(OUT, "pillow_64.gif")
    p64.save(base, interlace=False)
    written.append("pillow_64.gif")
    noise = Image.frombytes("P", (90, 70), bytes(pattern(90 * 70, 5)))
    noise.putpalette(bytes(b for c in colours(256, 6) for b in c))
    noise.save(os.path.join(OUT, "pillow_noise256.gif"), interlace=False)
    written.append("pillow_noise256.gif")

    # gifsicle: interlaced, transparent index, larger logical screen with an offset image, both.
    write("gifsicle_interlaced.gif", run(["gifsicle", "--interlace", base]))
    write("gifsicle_transparent.gif", run(["gifsicle", "--transparent", "5", base]))
    write("gifsicle_screen.gif", run(["gifsicle", "--logical-screen", "60x40", "--position", "9,7", base]))
    write("gifsicle_screen_interlaced_transparent.gif",
          run(["gifsicle", "-i", "-t", "3", "-S", "50x31", "-p", "4,5", base]))
    write("gifsicle_colours4.gif", run(["gifsicle", "--colors", "4", base]))
    second = os.path.join(tmp, "second.gif")
    pic.transpose(Image.FLIP_LEFT_RIGHT).convert("P", palette=Image.ADAPTIVE, colors=32).save(second)
    write("gifsicle_animation.gif",
          run(["gifsicle", "--loopcount=0", "--delay", "20", "--comment", "two frames", base, second]))

    # giflib-tools: gif2rgb makes a GIF of raw RGB bytes (-c 7: 2^7 colours); giftool sets interlacing,
    # screen size and position.
    rgb = os.path.join(tmp, "pic.rgb")
    small = picture(29, 17, 2)
    with open(rgb, "wb") as f:
        f.write(small.tobytes())
    giflib = run(["gif2rgb", "-1", "-c", "7", "-s", "29", "17", rgb])
    write("giflib_gif2rgb.gif", giflib)
    write("giflib_interlaced.gif", run(["giftool", "-i", "1"], giflib))
    # This giftool refuses -t, so gifsicle sets the transparent index of gif2rgb's file.
    write("giflib_transparent.gif", run(["gifsicle", "-t", "7"], giflib))
    write("giflib_screen.gif", run(["giftool", "-s", "40,30", "-p", "6,11"], giflib))

    # Our own writer for what the tools never write.
    pal4 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (250, 250, 250)]
    idx = bytes(pattern(23 * 9, 8)[i] % 4 for i in range(23 * 9))
    write("own_min_code2.gif", gif((23, 9), [dict(left=0, top=0, w=23, h=9, indices=idx, min_code=2)], pal4))
    write("own_no_end_code.gif", gif((23, 9), [dict(left=0, top=0, w=23, h=9, indices=idx, min_code=2,
                                                    end_code=False)], pal4))
    noise_idx = bytes(pattern(80 * 75, 9))
    write("own_deferred_clear.gif", gif((80, 75), [dict(left=0, top=0, w=80, h=75, indices=noise_idx,
                                                        clear_when_full=False)], colours(256, 10)))
    write("own_local_palette.gif", gif((23, 9), [dict(left=0, top=0, w=23, h=9, indices=idx, min_code=2,
                                                      pal=colours(4, 11))]))
    write("own_local_over_global.gif", gif((23, 9), [dict(left=0, top=0, w=23, h=9, indices=idx, min_code=3,
                                                          pal=colours(8, 12))], pal4))
    idx13 = bytes(pattern(11 * 13, 13)[i] % 16 for i in range(11 * 13))
    write("own_interlaced_13rows.gif", gif((11, 13), [dict(left=0, top=0, w=11, h=13, indices=idx13, min_code=4,
                                                           interlace=True, transparent=2)], colours(16, 14)))
    write("own_gif87a.gif", gif((23, 9), [dict(left=0, top=0, w=23, h=9, indices=idx, min_code=2)], pal4,
                                version=b"GIF87a"))

    # Pillow reads our writer's files as the indexes they were made from.
    for name, indices in (("own_min_code2.gif", idx), ("own_no_end_code.gif", idx), ("own_gif87a.gif", idx),
                          ("own_deferred_clear.gif", noise_idx), ("own_local_palette.gif", idx),
                          ("own_interlaced_13rows.gif", idx13)):
        assert Image.open(os.path.join(OUT, name)).tobytes() == indices, name

    with open(os.path.join(HERE, "gif_expected.txt"), "w") as out:
        for name in written:
            path = os.path.join(OUT, name)
            with open(path, "rb") as f:
                data = f.read()
            left, top, w, h = first_rect(data)
            im = Image.open(path).convert("RGBA")
            px = bytearray(im.tobytes())
            for y in range(im.height):
                for x in range(im.width):
                    i = 4 * (y * im.width + x)
                    inside = left <= x < left + w and top <= y < top + h
                    if not inside or px[i + 3] == 0:
                        px[i:i + 4] = b"\0\0\0\0"
            out.write("%s %d %d %s\n" % (name, im.width, im.height, px.hex()))


main()
