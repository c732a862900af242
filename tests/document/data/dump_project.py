#!/usr/bin/python3
"""Reads a Mirsel container with Python's own zlib, json, base64 and struct, independently of the
program, and prints what it finds so that the tests can compare it with the expected layout.

  dump_project.py container FILE   header, zlib header bytes and checksum, JSON text, sections
  dump_project.py tree FILE        every object's keys in order and every number's token
  dump_project.py moves FILE       the toolpaths' move columns decoded
"""
import base64
import json
import re
import struct
import sys
import zlib


def unpack(path):
    data = open(path, "rb").read()
    nl = data.index(b"\n")
    assert nl < 128
    magic, kind, first_len, json_len = data[:nl].split()
    assert magic == b"MIRSEL1"
    first_len, json_len = int(first_len), int(json_len)
    pos = nl + 1
    first = data[pos:pos + first_len]
    pos += first_len
    packed = data[pos:pos + json_len]
    pos += json_len
    d = zlib.decompressobj()
    text = d.decompress(packed) + d.flush()
    assert d.eof and not d.unused_data, "zlib stream does not fill the JSON part"
    adler = struct.unpack(">I", packed[-4:])[0] == zlib.adler32(text)
    sections = []
    while pos < len(data):
        nl = data.index(b"\n", pos)
        fields = data[pos:nl].split()
        lens = [int(x) for x in fields[1:]]
        pos = nl + 1
        blobs = []
        for n in lens:
            blobs.append(data[pos:pos + n])
            pos += n
        sections.append((fields[0].decode(), lens, blobs))
    return kind.decode(), first, packed, adler, text.decode("utf-8"), sections


class Tok:
    """A number token as it stands in the text."""

    def __init__(self, kind, text):
        self.kind, self.text = kind, text


def walk(value, path, out):
    if isinstance(value, dict):
        out.append("keys %s %s" % (path, ",".join(value.keys())))
        for k, v in value.items():
            walk(v, path + "." + k, out)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            walk(v, "%s[%d]" % (path, i), out)
    elif isinstance(value, Tok):
        out.append("%s %s %s" % (value.kind, path, value.text))


def load_tokens(text):
    return json.loads(text, parse_int=lambda t: Tok("int", t), parse_float=lambda t: Tok("float", t),
                      object_pairs_hook=lambda pairs: dict(pairs))


def floats(b64):
    raw = base64.b64decode(b64, validate=True)
    return list(struct.unpack("<%dd" % (len(raw) // 8), raw[:len(raw) // 8 * 8]))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    kind, first, packed, adler, text, sections = unpack(path)
    if mode == "container":
        print("header %s %d" % (kind, len(first)))
        print("zlib %s adler %s" % (packed[:2].hex(), "ok" if adler else "bad"))
        print("json " + text)
        for name, lens, _ in sections:
            print("section %s %d" % (name, len(lens)))
    elif mode == "tree":
        out = []
        walk(load_tokens(text), "$", out)
        print("\n".join(out))
    elif mode == "moves":
        doc = json.loads(text)
        for t, tp in enumerate(doc["toolpaths"]):
            mv = tp.get("moves")
            if mv is None:
                print("toolpath %d no moves" % t)
                continue
            n = mv["n"]
            kinds = base64.b64decode(mv["kinds"], validate=True)
            pts = floats(mv["pts"])
            assert len(kinds) == n and len(pts) == 3 * n
            print("toolpath %d n %d seconds %r" % (t, n, mv["seconds"]))
            for i in range(n):
                print("move %d kind %d at %r %r %r" % (i, kinds[i], pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]))
            for col, width in (("arcs", 3), ("feeds", 2), ("powers", 2), ("dwells", 2)):
                if col not in mv:
                    continue
                vals = floats(mv[col])
                for g in range(0, len(vals), width):
                    print("%s %s" % (col, " ".join(repr(v) for v in vals[g:g + width])))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
