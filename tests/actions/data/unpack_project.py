#!/usr/bin/python3
"""Unpacks a Mirsel project file with Python's own zlib and json, independently of the program.

  unpack_project.py FILE OUTDIR

Prints the container's kind, the top-level JSON keys in their order, the keys of "app" in order
with their values, and per section its name and blob count; writes the first blob as
OUTDIR/first.png and each non-empty section blob as OUTDIR/SECTION-INDEX.png, listing each
written file on a "png" line.
"""
import json
import os
import sys
import zlib


def main(path, outdir):
    data = open(path, "rb").read()
    nl = data.index(b"\n")
    magic, kind, first_len, json_len = data[:nl].split()
    assert magic == b"MIRSEL1"
    first_len, json_len = int(first_len), int(json_len)
    pos = nl + 1
    first = data[pos:pos + first_len]
    pos += first_len
    d = zlib.decompressobj()
    text = d.decompress(data[pos:pos + json_len]) + d.flush()
    assert d.eof and not d.unused_data
    pos += json_len
    pairs = json.loads(text.decode("utf-8"), object_pairs_hook=lambda p: p)
    top = dict(pairs)
    print("kind", kind.decode())
    print("keys", ",".join(k for k, _ in pairs))
    for k, v in top["app"]:
        print("app", k, repr(v))
    print("version", top["mirselVersion"])
    files = []
    if first:
        files.append(("first.png", first))
    while pos < len(data):
        nl = data.index(b"\n", pos)
        fields = data[pos:nl].split()
        name = fields[0].decode()
        lens = [int(x) for x in fields[1:]]
        print("section", name, len(lens))
        pos = nl + 1
        for i, n in enumerate(lens):
            blob = data[pos:pos + n]
            pos += n
            if name == "NAMES":
                print("name", i, blob.decode("utf-8"))
            elif blob:
                files.append(("%s-%d.png" % (name, i), blob))
    for fname, blob in files:
        full = os.path.join(outdir, fname)
        open(full, "wb").write(blob)
        print("png", full)


main(sys.argv[1], sys.argv[2])
