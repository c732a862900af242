#!/usr/bin/python3
"""Makes the relief JSON fixtures with Python's json, base64 and struct ("<f" floats), independently
of the C++ writer:

    /usr/bin/python3 gen_relief_json.py DIR

model_canonical.json  a model exactly as the program writes it (compact text, keys in order, floats
                      with a fraction): shared sources by "src", planes with null, a sheet offset,
                      a part number, a group with children, a scaled link. Reading and writing it
                      again must give the same bytes.
model_legacy.json     older and damaged forms: a top-level component without "topGap" (legacy Z),
                      "invert" conversions, dropped links, clamped modes, wrong-typed keys, short
                      heights and masks.
clip_inline.json      a single component with its source written inline ("source"), and one whose
                      "src" link cannot resolve without the model's sources.
"""
import base64
import json
import os
import struct
import sys


def b64_floats(values):
    return base64.b64encode(b"".join(struct.pack("<f", v) for v in values)).decode("ascii")


def b64_bytes(values):
    return base64.b64encode(bytes(values)).decode("ascii")


def grid(w, h, ox, oy, cell, heights):
    assert len(heights) == w * h
    return {"w": w, "h": h, "ox": ox, "oy": oy, "cell": cell, "data": b64_floats(heights)}


def source(w, h, cx, cy, heights, mask):
    return {"w": w, "h": h, "cx": cx, "cy": cy, "data": b64_floats(heights), "mask": b64_bytes(mask)}


def component(cid, name, kind, *, visible=True, mode=0, cellX=0, cellY=0, zOffset=0.0, zScale=1.0, topGap=0.0,
              baseHeight=0.0, heightAnchor=0, layerId=0, expanded=False, params=None, sheet=None, part=None,
              children=None, field=None, mask=None, ref=None):
    c = {"id": cid, "name": name, "kind": kind, "visible": visible, "mode": mode, "cellX": cellX, "cellY": cellY,
         "zOffset": zOffset, "zScale": zScale, "topGap": topGap, "baseHeight": baseHeight,
         "heightAnchor": heightAnchor, "layerId": layerId, "expanded": expanded,
         "params": {} if params is None else params}
    if sheet is not None:
        c["sheet"] = sheet
    if part is not None:
        c["part"] = part
    if children is not None:
        c["children"] = children
    if field is not None:
        c["field"] = field
        c["mask"] = b64_bytes(mask or [])
    if ref is not None:
        c["ref"] = ref
    return c


def link(m, ox, oy, z, base, src=None, inline=None):
    r = {"m": m, "ox": ox, "oy": oy, "z": z, "base": base}
    if src is not None:
        r["src"] = src
    else:
        r["source"] = inline
    return r


def canonical():
    src_a = source(3, 2, 1.5, 1.0, [1.0, 2.0, 3.0, 4.0, 5.0, 6.5], [255, 255, 1, 255, 0, 255])
    src_b = source(2, 2, 1.0, 1.0, [0.25, -1.0, 2.0, 8.0], [255, 128, 255, 255])
    # Fields as the links would render them (the reader only hashes what it finds).
    f1 = grid(3, 2, 1.0, 2.0, 0.5, [0.5, 1.0, 1.5, 2.0, 0.0, 3.25])
    f2 = grid(3, 2, 4.0, 2.0, 0.5, [0.5, 1.0, 1.5, 2.0, 0.0, 3.25])
    f3 = grid(2, 2, 0.0, 0.0, 0.5, [0.25, -1.0, 2.0, 8.0])
    leaf1 = component(2, "Left", "shape", cellX=2, cellY=4, topGap=1.5, params={"depth": 2.5, "label": "a"},
                      field=f1, mask=[255, 255, 1, 255, 0, 255],
                      ref=link([0.5, 0.0, 0.0, 0.5], 0.0, 0.0, 0.5, 0.0, src=0))
    leaf2 = component(3, "Right", "shape", cellX=8, cellY=4, mode=2, sheet=2, part=3,
                      field=f2, mask=[255, 255, 1, 255, 0, 255],
                      ref=link([0.5, 0.0, 0.0, 0.5], 0.25, -0.25, 0.5, 0.0, src=0))
    group = component(4, "Pair", "group", expanded=True, zScale=2.0, cellX=2, cellY=4, children=[leaf1, leaf2],
                      field=grid(9, 2, 1.0, 2.0, 0.5, [0.0] * 18), mask=[1] * 18)
    other = component(5, "Dish", "bitmap", mode=1, visible=False, heightAnchor=2, layerId=7, baseHeight=0.75,
                      zOffset=-1.5, field=f3, mask=[255, 128, 255, 255],
                      ref=link([-0.5, 0.0, 0.0, 0.5], 0.0, 0.0, 1.0, 0.125, src=1))
    empty = component(6, "Empty", "shape", params=[1, 2])
    model = {"width": 40, "height": 30, "cell": 0.5, "ox": 1.0, "oy": 2.0, "nextId": 9,
             "components": [group, other, empty], "sources": [src_a, src_b], "planes": [10.0, None, 6.5]}
    return model


def legacy():
    comps = [
        # No "topGap" at the top level: legacy Z. Wrong-typed keys read as their defaults.
        {"id": 1, "name": 5, "kind": "sweep", "visible": "yes", "mode": 0, "cellX": 1.5, "zScale": "2",
         "params": {"invert": True, "keep": 1}, "field": grid(2, 1, 0.0, 0.0, 1.0, [2.0, 3.0]),
         "mask": b64_bytes([0, 255])},
        # The same with Merge High, and of kind "bitmap": unchanged.
        component(2, "High", "sweep", mode=2, params={"invert": True}, field=grid(2, 1, 0.0, 0.0, 1.0, [2.0, 3.0]),
                  mask=[0, 255]),
        component(3, "Pic", "bitmap", params={"invert": True}, field=grid(2, 1, 0.0, 0.0, 1.0, [2.0, 3.0]),
                  mask=[0, 255]),
        # "invert" that is not a boolean counts as false; mode 7 reads as 4, -1 as 0.
        component(4, "Seven", "rope", mode=7, heightAnchor=5, params={"invert": 1},
                  field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]), mask=[255]),
        component(5, "Minus", "extrude", mode=-1, heightAnchor=-4, sheet=0, field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]),
                  mask=[255]),
        # Short heights read as zeros, a short mask as all outside; links that cannot hold are dropped.
        component(6, "Short", "shape", field={"w": 2, "h": 2, "ox": 0.0, "oy": 0.0, "cell": 1.0,
                                                "data": b64_floats([1.0, 2.0, 3.0])}, mask=[255, 255],
                  ref=link([1.0, 0.0, 0.0, 1.0], 0.0, 0.0, 2.0, 0.0, src=5)),
        component(7, "Flat", "shape", field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]), mask=[255],
                  ref=link([1.0, 0.0, 0.0, 0.0], 0.0, 0.0, 2.0, 0.0, src=0)),
        component(8, "Three", "shape", field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]), mask=[255],
                  ref=link([1.0, 0.0, 0.0], 0.0, 0.0, 2.0, 0.0, src=0)),
        component(9, "BadSource", "shape", field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]), mask=[255],
                  ref=link([1.0, 0.0, 0.0, 1.0], 0.0, 0.0, 2.0, 0.0, src=1)),
        component(10, "Good", "shape", field=grid(1, 1, 0.0, 0.0, 1.0, [1.0]), mask=[255],
                  ref=link([2.0, 0.0, 0.0, 2.0], 0.0, 0.0, "nan", 0.0, src=0)),
        # A child without "topGap" does not make the model legacy by itself.
        component(11, "Group", "group", children=[{"id": 12, "kind": "shape"}]),
    ]
    return {"width": 4, "height": 3, "cell": 1, "ox": 0, "oy": 0,
            "components": comps,
            "sources": [source(1, 1, 0.5, 0.5, [4.0], [255]), {"w": 2, "h": 2, "mask": b64_bytes([255])}],
            "planes": [1, "x", None, 2.5]}


def clip():
    inline = source(2, 1, 1.0, 0.5, [1.0, 2.0], [255, 255])
    with_source = component(1, "Clip", "shape", field=grid(2, 1, 0.0, 0.0, 1.0, [2.0, 4.0]), mask=[255, 255],
                            ref=link([1.0, 0.0, 0.0, 1.0], 0.0, 0.0, 2.0, 0.0, inline=inline))
    with_index = component(2, "Indexed", "shape", field=grid(2, 1, 0.0, 0.0, 1.0, [2.0, 4.0]), mask=[255, 255],
                           ref=link([1.0, 0.0, 0.0, 1.0], 0.0, 0.0, 2.0, 0.0, src=0))
    return with_source, with_index


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def write(name, obj):
        with open(os.path.join(out, name), "w") as f:
            f.write(json.dumps(obj, separators=(",", ":"), allow_nan=False))

    write("model_canonical.json", canonical())
    write("model_legacy.json", legacy())
    a, b = clip()
    write("clip_inline.json", a)
    write("clip_indexed.json", b)


if __name__ == "__main__":
    main()
