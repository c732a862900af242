#!/usr/bin/python3
"""Binary STL fixtures of closed boxes, written with struct and checked by admesh.

    /usr/bin/python3 stl_fixtures.py write QUESTION.json

The question holds a list "models", each with the file to write and its "boxes" ([lo, hi] corner
pairs, outward-facing). Every file is written, then read back by admesh; the answers are "name value"
lines prefixed with the model's index ("2.facets"): admesh's facet count, its box, its volume, and
the facets it found disconnected or had to reverse (0 for a clean closed model).
"""
import json
import re
import struct
import subprocess
import sys

FACES = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]


def box_triangles(lo, hi):
    def corner(i):
        return (hi[0] if i & 1 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 4 else lo[2])

    out = []
    for f in FACES:
        out.append((corner(f[0]), corner(f[1]), corner(f[2])))
        out.append((corner(f[0]), corner(f[2]), corner(f[3])))
    return out


def write_stl(path, boxes):
    tris = [t for lo, hi in boxes for t in box_triangles(lo, hi)]
    with open(path, "wb") as f:
        f.write(b"fixture".ljust(80, b"\0"))
        f.write(struct.pack("<I", len(tris)))
        for t in tris:
            f.write(struct.pack("<3f", 0, 0, 0))
            for v in t:
                f.write(struct.pack("<3f", *v))
            f.write(struct.pack("<H", 0))


def number(pattern, text):
    m = re.search(pattern, text)
    if not m:
        raise SystemExit("admesh said nothing matching " + pattern + ":\n" + text)
    return float(m.group(1))


def check(path, prefix):
    text = subprocess.run(["/usr/bin/admesh", path], capture_output=True, text=True, check=True).stdout
    print(prefix + "facets", int(number(r"Number of facets\s*:\s*(\d+)", text)))
    for axis in "XYZ":
        print(prefix + "min" + axis.lower(), number(r"Min " + axis + r" =\s*(-?[\d.]+)", text))
        print(prefix + "max" + axis.lower(), number(r"Max " + axis + r" =\s*(-?[\d.]+)", text))
    print(prefix + "volume", number(r"Volume\s*:\s*(-?[\d.]+)", text))
    print(prefix + "disconnected", int(number(r"Total disconnected facets\s*:\s*(\d+)", text)))
    print(prefix + "reversed", int(number(r"Facets reversed\s*:\s*(\d+)", text)))


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "write":
        raise SystemExit(__doc__)
    with open(sys.argv[2]) as f:
        q = json.load(f)
    for i, model in enumerate(q["models"]):
        write_stl(model["file"], model["boxes"])
        check(model["file"], str(i) + ".")


main()
