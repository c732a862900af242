#!/usr/bin/python3
"""The pass diagram's geometry worked out from its written rules, independently of the program.

Run: /usr/bin/python3 pass_diagram.py geometry CASES   (the diagram tests write CASES and run this)

Each line of CASES is one case:
  name scale x y w h start cut thickness vee radius halfAngleDegrees tipDiameter cutterDepth fontSize d1 d2 ...
where vee is 1 for a V cutter, radius the tool's cutting radius and d1.. the pass depths.
Printed, one value a line as "name.key value": range, showBottom, p, and for pass i (from 0)
y.i, hw.i, the band corners band.i.c.x / band.i.c.y (c = 0..3: top left, bottom left, bottom
right, top right), the line ends line.i.x0 / line.i.x1, the label box top label.i, and the cutter's
corners cutter.c.x / cutter.c.y.
"""
import math
import sys


def case(fields):
    name = fields[0]
    (s, x, y, w, h, start, cut, thick, vee, radius, half_deg, tip, cutter_depth, font) = map(float, fields[1:15])
    depths = [float(v) for v in fields[15:]]
    out = {}
    col_x = x + 10 * s
    col_w = w - 102 * s
    cx = col_x + col_w / 2
    u = max(cut + 1, 1.18 * cut)
    show = cut - 1e-6 < thick < 1.3 * u
    rng = max(u, 1.08 * thick) if show else u
    p = (h - 46 * s) / rng
    out["range"] = rng
    out["showBottom"] = 1 if show else 0
    out["p"] = p

    def yd(d):
        return y + 30 * s + d * p

    f = min(max(radius * p, 0.1 * col_w), 0.26 * col_w)
    t = math.tan(math.radians(half_deg))
    if vee:
        q = min(p, 0.42 * col_w / max(1e-6, t * cut + tip / 2))
        k = max(tip / 2 * q, 1 * s)
    else:
        q = k = 0.0

    def hw(d):
        return (cut - d) * q * t + k if vee else f

    prev = start
    label_prev = yd(0) + 0.2 * font
    for i, d in enumerate(depths):
        out["y.%d" % i] = yd(d)
        out["hw.%d" % i] = hw(d)
        corners = [(cx - hw(prev), yd(prev)), (cx - hw(d), yd(d)), (cx + hw(d), yd(d)), (cx + hw(prev), yd(prev))]
        for c, (px, py) in enumerate(corners):
            out["band.%d.%d.x" % (i, c)] = px
            out["band.%d.%d.y" % (i, c)] = py
        out["line.%d.x0" % i] = cx - hw(d) - 14 * s
        out["line.%d.x1" % i] = cx + hw(d) + 14 * s
        centre = max(yd(d), label_prev + 1.3 * font)
        out["label.%d" % i] = centre - 0.7 * font
        label_prev = centre
        prev = d

    top = y + 2 * s
    d = cutter_depth
    if vee:
        xv = cx - (cut - d) * q * t
        reach = max(radius * q, k + 2 * s)
        shoulder = max(yd(d) - (reach - k) * p / max(1e-6, q * t), top)
        S = k + (yd(d) - shoulder) / p * q * t
        corners = [(xv - S, top), (xv - S, shoulder), (xv - k, yd(d)), (xv + k, yd(d)), (xv + S, shoulder),
                   (xv + S, top)]
    else:
        corners = [(cx - f, top), (cx - f, yd(d)), (cx + f, yd(d)), (cx + f, top)]
    for c, (px, py) in enumerate(corners):
        out["cutter.%d.x" % c] = px
        out["cutter.%d.y" % c] = py
    for key, value in out.items():
        print("%s.%s %.17g" % (name, key, value))


def main():
    with open(sys.argv[2]) as f:
        for line in f:
            fields = line.split()
            if fields:
                case(fields)


main()
