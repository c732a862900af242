#!/usr/bin/python3
"""Reads a tool file with Python's own zlib and json, apart from the program, and prints what it holds.

Usage: /usr/bin/python3 read_toolfile.py FILE PICTURE_OUT
Prints "kind K", "format F", "version V", then "tool NAME|FOLDER" per tool, and "picture W H" after
writing the first blob to PICTURE_OUT and opening it with Pillow.
"""
import json
import sys
import zlib

from PIL import Image

data = open(sys.argv[1], "rb").read()
nl = data.index(b"\n")
magic, kind, first_len, json_len = data[:nl].split()
assert magic == b"MIRSEL1", magic
first_len, json_len = int(first_len), int(json_len)
pos = nl + 1
first = data[pos:pos + first_len]
packed = data[pos + first_len:pos + first_len + json_len]
d = zlib.decompressobj()
text = d.decompress(packed) + d.flush()
assert d.eof and not d.unused_data, "zlib stream does not fill the JSON part"
doc = json.loads(text.decode("utf-8"))
print("kind", kind.decode())
print("format", doc["format"])
print("version", doc["version"])
for tool in doc["tools"]:
    print("tool %s|%s" % (tool["name"], tool.get("folder", "")))
open(sys.argv[2], "wb").write(first)
with Image.open(sys.argv[2]) as im:
    print("picture", im.size[0], im.size[1])
