#!/usr/bin/python3
"""Where a turn about a pivot puts each point, by python3's math module.

Run: /usr/bin/python3 turned_points.py turn CASES   (the Rotate Selection test writes CASES and runs this)

Each line of CASES is "name degrees px py ; x y x y ...": the turn counter-clockwise (y up) about
(px, py). For each point I of the case it prints "name.I.x v" and "name.I.y v".
"""
import math
import sys


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "turn":
        sys.exit("usage: turned_points.py turn CASES")
    with open(sys.argv[2]) as f:
        for line in f:
            if not line.strip():
                continue
            head, points = line.split(";")
            name, degrees, px, py = head.split()
            a = math.radians(float(degrees))
            px, py = float(px), float(py)
            xy = [float(v) for v in points.split()]
            for i in range(0, len(xy), 2):
                dx, dy = xy[i] - px, xy[i + 1] - py
                print(f"{name}.{i // 2}.x {px + dx * math.cos(a) - dy * math.sin(a)!r}")
                print(f"{name}.{i // 2}.y {py + dx * math.sin(a) + dy * math.cos(a)!r}")


main()
