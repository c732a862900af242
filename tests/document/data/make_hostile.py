"""Makes the hostile files of the hostile-file tests in the folder given as the only argument.

Each file is small (at most 2 MB) and asks a reader for far more than it holds: millions of empty
records, a hundred-thousand-fold expansion, zip records sharing one entry's data, a picture of half
a gigabyte in a few kilobytes. Python's zlib packs them, so the streams come from another encoder
than the program's own. Run: /usr/bin/python3 make_hostile.py OUTDIR
"""
import os
import struct
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def adler32_combine(adler1, adler2, len2):
    """The Adler-32 of two texts one after the other, from the first's checksum, the second's
    (started afresh) and the second's length, as zlib's adler32_combine: a long run repeats one
    block thousands of times, and summing its bytes each time was most of this script's work."""
    base = 65521
    rem = len2 % base
    sum1 = adler1 & 0xFFFF
    sum2 = (rem * sum1) % base
    sum1 += (adler2 & 0xFFFF) + base - 1
    sum2 += ((adler1 >> 16) & 0xFFFF) + ((adler2 >> 16) & 0xFFFF) + base - rem
    return (sum1 % base) | ((sum2 % base) << 16)


def deflate_repeated(parts, raw=False):
    """A zlib (or raw deflate) stream of the concatenation of (bytes, count) parts. A long run is
    packed once as a megabyte block that starts afresh (a full flush), and that block repeated."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    pieces = [] if raw else [b"\x78\xda"]
    adler = 1
    for data, count in parts:
        per = max(1, (1 << 20) // len(data))
        full, rest = divmod(count, per) if count > 4 * per else (0, count)
        if full:
            chunk = data * per
            block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
            pieces.extend([block] * full)
            chunk_adler = zlib.adler32(chunk)
            for _ in range(full):
                adler = adler32_combine(adler, chunk_adler, len(chunk))
        if rest:
            pieces.append(c.compress(data * rest) + c.flush(zlib.Z_FULL_FLUSH))
            adler = zlib.adler32(data * rest, adler)
    pieces.append(c.flush())
    if not raw:
        pieces.append(struct.pack(">I", adler))
    return b"".join(pieces)


def project(name, parts):
    packed = deflate_repeated(parts)
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"MIRSEL1 project 0 %d\n" % len(packed))
        f.write(packed)


head = b'{"format":"mirsel","version":1,'
# Millions of empty layers, and of objects that only name their kind.
project("layers100m.mirsel", [(head + b'"layers":[{}', 1), (b",{}", 100_000_000 - 1), (b"]}", 1)])
project("layers10m.mirsel", [(head + b'"layers":[{}', 1), (b",{}", 10_000_000 - 1), (b"]}", 1)])
project("objects10m.mirsel", [(head + b'"objects":[{}', 1), (b",{}", 10_000_000 - 1), (b"]}", 1)])
# Two gigabytes of blanks before the object.
project("blanks.mirsel", [(b" ", 2_000_000_000), (head + b'"notes":""}', 1)])
# One object of a million distinct keys, and the project around it.
keys = b",".join(b'"k%d":%d' % (i, i) for i in range(1_000_000))
project("keys1m.mirsel", [(head + b'"quotes":[{' + keys + b"}]}", 1)])
with open(os.path.join(out, "keys1m.json"), "wb") as f:
    f.write(b"{" + keys + b"}")


def zip_sharing(name, size, records):
    """A zip whose central directory lists the same deflated entry under many names."""
    c = zlib.crc32(b"")
    chunk = b"\0" * (1 << 20)
    for _ in range(size >> 20):
        c = zlib.crc32(chunk, c)
    packed = deflate_repeated([(b"\0", size)], raw=True)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, c, len(packed), size, 5, 0) + b"a.bin"
    body = local + packed
    central = b""
    for i in range(records):
        n = b"e%04d.bin" % i
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, c, len(packed), size,
                               len(n), 0, 0, 0, 0, 0, 0) + n
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, records, records, len(central), len(body), 0)
    with open(os.path.join(out, name), "wb") as f:
        f.write(body + central + end)


zip_sharing("shared60.zip", 100 << 20, 60)
zip_sharing("shared20.zip", 1 << 30, 20)

# A raw zlib stream of a megabyte that inflates to half a gigabyte.
with open(os.path.join(out, "zeros512m.zlib"), "wb") as f:
    f.write(deflate_repeated([(b"\0", 512 << 20)]))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def big_png(name, width, height, depth, colour, interlace):
    """A PNG of zero rows, the filter byte of each row included."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    row = 1 + (width * channels * depth + 7) // 8
    # Interlaced rows are shorter; zero bytes decode to zero pixels whatever the layout, and a
    # stream a little short of the rows is completed with zeros by the reader.
    raw_size = row * height
    idat = deflate_repeated([(b"\0", raw_size)])
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))


big_png("rgba16.png", 16384, 8192, 16, 6, 0)

# Thirteen million numbers under a key no reader knows: past the values a parse builds.
project("values13m.mirsel", [(head + b'"extra":[0', 1), (b",0", 13_000_000 - 1), (b"]}", 1)])
