#!/usr/bin/python3
"""Writes the project fixtures of the document tests with Python's own json, zlib, base64 and struct,
following the project file layout independently of the program:

    /usr/bin/python3 gen_projects.py        (run in this folder; rewrites projects/*.mirsel)

full.mirsel is a project with every kind of content; the others are crafted damaged or foreign files.
"""
import base64
import json
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "projects")


def png(width, height, rgba):
    """An 8-bit RGBA PNG, rows unfiltered."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def f64s(values):
    return base64.b64encode(struct.pack("<%dd" % len(values), *values)).decode()


def container(kind, text, first=b"", sections=()):
    packed = zlib.compress(text.encode("utf-8"), 6)
    out = b"MIRSEL1 %s %d %d\n" % (kind.encode(), len(first), len(packed)) + first + packed
    for name, blobs in sections:
        out += name.encode() + b"".join(b" %d" % len(b) for b in blobs) + b"\n" + b"".join(blobs)
    return out


def dumps(obj):
    return json.dumps(obj, separators=(",", ":"), ensure_ascii=False)


PICTURE = png(2, 2, bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 128]))
PREVIEW = png(3, 1, bytes(range(12)))


def full_project():
    moves = {
        "n": 4,
        "kinds": base64.b64encode(bytes([0, 2, 3, 1])).decode(),
        "pts": f64s([0.0, 0.0, 5.0, 0.0, 0.0, -1.5, 10.0, 0.0, -1.5, 10.0, 10.0, -1.5]),
        "arcs": f64s([2.0, 5.0, 0.0]),
        "feeds": f64s([1.0, 300.0, 3.0, 1200.0]),
        "seconds": 12.25,
        "powers": f64s([3.0, 50.0]),
        "dwells": f64s([1.0, 0.5]),
    }
    return {
        "format": "mirsel",
        "version": 1,
        "job": {"name": "Fixture", "units": "inches", "width": 400.0, "height": 250.5, "thickness": 19.0,
                "origin": "Top Right", "zZero": "Machine Bed", "resolution": "High", "modelingPlane": 2.0,
                "notes": "job notes", "doubleSided": True, "flipHorizontal": True, "material": "Oak",
                "skin": "Walnut"},
        "layers": [
            {"id": 1, "name": "Layer 1", "visible": True, "locked": False, "color": [0.1, 0.2, 0.3]},
            {"id": 12, "name": "Hidden", "visible": False, "locked": True, "color": [1, 0, 0]},
        ],
        "activeLayer": 12,
        "nextId": 4,
        "nextPart": 3,
        "objects": [
            {"id": 2, "kind": "path", "name": "Outline", "layer": 1,
             "path": {"closed": True, "v": [{"p": [0, 0]}, {"p": [10, 0], "b": 0.5},
                                            {"p": [10, 10], "c1": [8, 12], "c2": [2, 12]}]}},
            {"id": 3, "kind": "text", "name": "Label", "layer": 12, "sheet": 1,
             "text": {"text": "Hi", "fontFamily": "Sans", "fontPath": "", "bold": True, "italic": False,
                      "weld": True, "size": 20.0, "align": "Right", "charSpacing": 90.0, "lineSpacing": 110.0,
                      "anchor": [5, 6], "rotation": 0.25, "onCurve": True,
                      "curve": {"closed": False, "v": [{"p": [0, 0]}, {"p": [50, 0]}]},
                      "curveOffset": 1.5, "curvePos": 7.0},
             "paths": [{"closed": True, "v": [{"p": [1, 1]}, {"p": [2, 1]}, {"p": [2, 2]}]}]},
            {"id": 5, "kind": "group", "name": "Group", "layer": 1, "side": 1,
             "avoid": {"clearance": 2.5, "passOver": True},
             "children": [{"id": 9, "kind": "bitmap", "name": "Photo", "layer": 1, "side": 1,
                           "bitmap": {"width": 99, "height": 99, "png": base64.b64encode(PICTURE).decode()},
                           "origin": [1, 2], "size": [20, 20]}]},
            {"id": 6, "kind": "group", "name": "Far", "layer": 1, "sheet": 5,
             "children": [{"id": 7, "kind": "path", "name": "", "layer": 1, "sheet": 5,
                           "path": {"closed": False, "v": []}}]},
        ],
        "toolpaths": [
            {"id": 1, "name": "Pocket 1", "opKind": "Pocket",
             "tool": {"name": "End Mill 6", "kind": "End Mill", "diameter": 6.0, "stepover": 1.0,
                      "passDepth": 2.0, "feedRate": 1000.0},
             "visible": True, "enabled": False, "color": [1.0, 0.5, 0.25],
             "params": {"op": "pocket", "p": {"stepover": 2.4, "cutDepth": 5}, "form": {"ratesCustom": False}},
             "sourceIds": [2, 3], "safeZ": 8.0, "homeX": 1.0, "homeY": 2.0, "homeZ": 30.0, "side": 1,
             "sourceHash": 123456, "projected": False, "rested": True, "sheet": 1, "colorSet": True,
             "burnDepth": 0.2, "avoidLeftOut": 1.5, "avoidBlocked": 2, "liftsInMaterial": 1,
             "tabsDropped": 3, "leadsDropped": 4, "spoilBoard": "stop", "moves": moves},
            {"id": 2, "name": "Drill", "opKind": "Drill", "tool": {"name": "Drill 3", "kind": "Drill"},
             "sheet": 7, "safeZ": "nan"},
        ],
        "activeSide": 1,
        "sheets": ["Front", "Back", "Third"],
        "activeSheet": 1,
        "guides": [{"v": True, "pos": 10.5}, {"v": False, "pos": -3}],
        "notes": "see embedded:plan.txt",
        "noteFiles": {"plan.txt": base64.b64encode(b"hello").decode(), "bad.bin": "***",
                      "orphan.txt": base64.b64encode(b"x").decode()},
        "modelTabs": {"width": 9.0, "inward": 2.5, "length": 15.0, "thickness": 4.0,
                      "items": [{"x": 1, "y": 2, "dx": 3, "dy": 4, "sheet": 1, "width": 5, "inward": 1,
                                 "length": -2, "angle": 45, "thickness": 2, "part": 7, "top": 6.5},
                                {"dx": 0, "dy": 0}, {"x": 4, "dx": 0, "dy": 1}]},
        "sheetStock": [
            {"material": "", "skin": "", "thickness": 0.0},
            {"material": "MDF", "skin": "", "thickness": 12.0, "width": 500.0, "height": 300.0,
             "origin": "Center", "zZero": "Material Surface"},
        ],
        "sheetNotes": ["sheet one", "sheet two", "sheet three", "beyond"],
        "quotes": [{"number": "Q-1", "items": []}, 5],
        "demo": True,
        "mirselVersion": "0.9.1",
        "relief": {"cells": [1, 2, 3]},
        "app": {"safeZ": 10},
    }


def main():
    os.makedirs(OUT, exist_ok=True)

    def write(name, data):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    full = full_project()
    text = dumps(full)
    sections = [("SHEETS", [PREVIEW, b"not a png"]), ("NAMES", [b"Front", b"Back", b"Third"])]
    good = container("project", text, PREVIEW, sections)
    write("full.mirsel", good)

    header_end = good.index(b"\n") + 1
    json_start = header_end + len(PREVIEW)
    packed = zlib.compress(text.encode(), 6)
    write("truncated.mirsel", good[:json_start + len(packed) // 2])
    altered = bytearray(good)
    for i in range(json_start + 40, json_start + 48):
        altered[i] ^= 0xA5
    write("altered.mirsel", bytes(altered))
    # Inflates cleanly, but the checksum does not match the text.
    wrong_sum = packed[:-4] + struct.pack(">I", (zlib.adler32(text.encode()) + 1) & 0xFFFFFFFF)
    write("badsum.mirsel", b"MIRSEL1 project 0 %d\n" % len(wrong_sum) + wrong_sum)
    write("clip.mirsel", container("clip", dumps({"format": "mirsel-clip"})))
    write("longheader.mirsel", b"MIRSEL1 project 0 " + b"0" * 120 + b"12\n" + zlib.compress(b"{}", 6))
    write("notjson.mirsel", container("project", '{"format":"mirsel",'))
    write("deepjson.mirsel", container("project", "[" * 600 + "]" * 600))
    write("notproject.mirsel", container("project", dumps({"format": "mirsel-tools", "version": 1})))
    write("version2.mirsel", container("project", dumps({"format": "mirsel", "version": 2})))
    write("versiontext.mirsel", container("project", dumps({"format": "mirsel", "version": "2", "sheets": []})))
    groups = {"kind": "path", "path": {}}
    for _ in range(230):
        groups = {"kind": "group", "children": [groups]}
    write("deepgroups.mirsel", container("project", dumps({"format": "mirsel", "objects": [groups]})))
    write("notool.mirsel", container("project", dumps({"format": "mirsel", "toolpaths": [{"name": "x"}]})))
    write("bigint.mirsel", container("project", dumps({"format": "mirsel", "nextId": 5000000000})))
    write("badpicture.mirsel", container("project", dumps(
        {"format": "mirsel", "objects": [{"kind": "bitmap", "bitmap": {"png": "not base64!"}}]})))


if __name__ == "__main__":
    main()
