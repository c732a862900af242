#!/usr/bin/python3
"""Unpacks a Mirsel project file with Python's own zlib and json, independently of the program.

  unpack_project.py FILE OUTDIR

Prints the container's kind, the top-level JSON keys in their order, the keys of "app" in order
with their values, and per section its name and blob count; writes the first blob as
OUTDIR/first.png and each non-empty section blob as OUTDIR/SECTION-INDEX.png, listing each
written file on a "png" line. The container is read by the document tests' reader.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "document", "data"))
from dump_project import unpack  # noqa: E402


def main(path, outdir):
    kind, first, _, _, text, sections = unpack(path)
    pairs = json.loads(text, object_pairs_hook=lambda p: p)
    top = dict(pairs)
    print("kind", kind)
    print("keys", ",".join(k for k, _ in pairs))
    for k, v in top["app"]:
        print("app", k, repr(v))
    print("version", top["mirselVersion"])
    files = []
    if first:
        files.append(("first.png", first))
    for name, lens, blobs in sections:
        print("section", name, len(lens))
        for i, blob in enumerate(blobs):
            if name == "NAMES":
                print("name", i, blob.decode("utf-8"))
            elif blob:
                files.append(("%s-%d.png" % (name, i), blob))
    for fname, blob in files:
        full = os.path.join(outdir, fname)
        open(full, "wb").write(blob)
        print("png", full)


main(sys.argv[1], sys.argv[2])
