#!/usr/bin/python3
"""Reads an exported vector file back with independent tools and prints what it holds as JSON.

Usage: export_oracle.py dxf FILE      entities read by ezdxf: layer, kind and points
       export_oracle.py svg FILE      the page and path data read by xml.etree, and the drawing as
                                      rsvg-convert draws it at 10 pixels a millimetre: its size and
                                      the darkest value in 7 x 7 windows around the points named by
                                      FILE.probes (one "x y" line each, millimetres from the top left)
       export_oracle.py lbrn2 FILE    cut settings and shapes read by xml.etree
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def dxf(path):
    import ezdxf

    doc = ezdxf.readfile(path)
    out = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "LWPOLYLINE":
            points = [[p[0], p[1]] for p in e.get_points("xy")]
        elif kind == "LINE":
            points = [[e.dxf.start.x, e.dxf.start.y], [e.dxf.end.x, e.dxf.end.y]]
        elif kind == "CIRCLE":
            points = [[e.dxf.center.x, e.dxf.center.y], [e.dxf.radius, 0]]
        else:
            points = []
        out.append({"layer": e.dxf.layer, "kind": kind, "points": points})
    return {"entities": out}


def svg(path):
    root = ET.parse(path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    paths = []
    for p in root.iter(ns + "path"):
        paths.append([float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", p.get("d"))])
    result = {
        "width": root.get("width"),
        "height": root.get("height"),
        "viewBox": root.get("viewBox"),
        "paths": paths,
    }
    from PIL import Image

    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "drawing.png")
        subprocess.run(["rsvg-convert", "-d", "254", "-p", "254", "-b", "white", "-o", png, path], check=True)
        image = Image.open(png).convert("L")
    result["pixels"] = [image.width, image.height]
    probes = []
    with open(path + ".probes") as f:
        for line in f:
            x, y = (float(v) * 10 for v in line.split())
            window = [
                image.getpixel((i, j))
                for i in range(int(x) - 3, int(x) + 4)
                for j in range(int(y) - 3, int(y) + 4)
                if 0 <= i < image.width and 0 <= j < image.height
            ]
            probes.append(min(window) if window else 255)
    result["probes"] = probes
    return result


def lbrn2(path):
    root = ET.parse(path).getroot()

    def value(node, tag):
        child = node.find(tag)
        return None if child is None else child.get("Value")

    settings = []
    for cs in root.findall("CutSetting"):
        settings.append({
            "type": cs.get("type"),
            "index": value(cs, "index"),
            "name": value(cs, "name"),
            "priority": value(cs, "priority"),
            "speed": value(cs, "speed"),
            "maxPower": value(cs, "maxPower"),
            "numPasses": value(cs, "numPasses"),
            "scanOpt": value(cs, "scanOpt"),
            "tabsEnabled": value(cs, "tabsEnabled"),
            "subLayers": [{"type": s.get("type"), "speed": value(s, "speed")} for s in cs.findall("SubLayer")],
        })
    shapes = []
    for shape in root.findall("Shape"):
        tabs = shape.find("Tabs")
        points = []
        if tabs is not None and tabs.text:
            points = [[float(v) for v in t.split(",")] for t in tabs.text.split()]
        shapes.append({"cutIndex": shape.get("CutIndex"), "tabs": points})
    prefs = {c.tag: c.get("Value") for c in root.find("UIPrefs")}
    return {"settings": settings, "shapes": shapes, "prefs": prefs}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    print(json.dumps({"dxf": dxf, "svg": svg, "lbrn2": lbrn2}[mode](path)))


if __name__ == "__main__":
    main()
