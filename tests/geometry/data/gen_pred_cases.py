#!/usr/bin/python3
"""Makes pred_cases.txt: orientation and in-circle inputs with the exact sign of each determinant,
computed with Python's rational arithmetic (fractions.Fraction converts a float64 exactly).

    /usr/bin/python3 gen_pred_cases.py > pred_cases.txt

Most inputs are nearly degenerate, where a plain float64 evaluation gets the sign wrong: points
close to a line far from the origin, exactly collinear points whose products round, co-circular
lattice points (shifted far from the origin and scaled), the same with the fourth point moved by
one unit in the last place, and points on a circle rounded to float64. A few general inputs follow.

Format, one case a line, every coordinate as a hexadecimal float64 (float.hex):
    o <ax> <ay> <bx> <by> <cx> <cy> <sign>
    i <ax> <ay> <bx> <by> <cx> <cy> <dx> <dy> <sign>
"""
import math
import random
from fractions import Fraction as F


def sign(v):
    return (v > 0) - (v < 0)


def orient(a, b, c):
    ax, ay = map(F, a)
    bx, by = map(F, b)
    cx, cy = map(F, c)
    return sign((ax - cx) * (by - cy) - (ay - cy) * (bx - cx))


def incircle(a, b, c, d):
    dx, dy = map(F, d)
    rows = [(F(p[0]) - dx, F(p[1]) - dy) for p in (a, b, c)]
    (adx, ady), (bdx, bdy), (cdx, cdy) = rows
    alift = adx * adx + ady * ady
    blift = bdx * bdx + bdy * bdy
    clift = cdx * cdx + cdy * cdy
    return sign(alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) +
                clift * (adx * bdy - bdx * ady))


def fmt(*pts):
    return " ".join(float(v).hex() for p in pts for v in p)


def main():
    rng = random.Random(20240413)
    out = []

    def o(a, b, c):
        out.append("o %s %d" % (fmt(a, b, c), orient(a, b, c)))

    def i(a, b, c, d):
        out.append("i %s %d" % (fmt(a, b, c, d), incircle(a, b, c, d)))

    # A point a few units in the last place off the line through (12, 12) and (24, 24).
    ulp = 2.0 ** -53
    for gx in range(12):
        for gy in range(12):
            o((0.5 + gx * ulp, 0.5 + gy * ulp), (12.0, 12.0), (24.0, 24.0))
    # Exactly collinear on y = x far from the origin; the float products are inexact.
    for _ in range(40):
        ts = [rng.uniform(1e6, 1e15) + rng.random() for _ in range(3)]
        o(*[(t, t) for t in ts])
    # Exactly collinear on y = 3x + 7 with small integers, scaled by a power of two and shifted.
    for _ in range(20):
        s = 2.0 ** rng.randint(-30, 30)
        sh = 2.0 ** rng.randint(20, 40)
        xs = [rng.randint(-1000, 1000) for _ in range(3)]
        o(*[(x * s + sh, (3 * x + 7) * s + sh) for x in xs])
    # Near a line y = m x + q, the y values rounded to float64, far from the origin.
    for _ in range(120):
        m = rng.uniform(-3, 3)
        q = rng.uniform(-1e7, 1e7)
        x0 = rng.uniform(1e6, 1e9)
        pts = []
        for _k in range(3):
            x = x0 + rng.uniform(-1e3, 1e3)
            pts.append((x, m * x + q))
        o(*pts)
    # Near-duplicate points, one unit in the last place apart.
    for _ in range(20):
        x, y = rng.uniform(-1e8, 1e8), rng.uniform(-1e8, 1e8)
        o((x, y), (math.nextafter(x, math.inf), y), (x, math.nextafter(y, math.inf)))
        o((x, y), (math.nextafter(x, math.inf), math.nextafter(y, math.inf)),
          (math.nextafter(math.nextafter(x, math.inf), math.inf),
           math.nextafter(math.nextafter(y, math.inf), math.inf)))
    for _ in range(30):
        o(*[(rng.uniform(-100, 100), rng.uniform(-100, 100)) for _ in range(3)])

    # Co-circular lattice points: 5525 = 5^2 * 13 * 17 has many representations as x^2 + y^2.
    r2 = 5525
    circle = sorted({(sx * x, sy * y) for x in range(0, 75) for y in range(0, 75)
                     if x * x + y * y == r2 for sx in (1, -1) for sy in (1, -1)})
    for _ in range(150):
        a, b, c, d = rng.sample(circle, 4)
        s = 2.0 ** rng.randint(-20, 20)
        sh = (rng.choice([0.0, 2.0 ** 30, -(2.0 ** 25)]), rng.choice([0.0, 2.0 ** 28]))
        pts = [(p[0] * s + sh[0], p[1] * s + sh[1]) for p in (a, b, c, d)]
        i(*pts)
        # The fourth point one unit in the last place toward the centre, in x or in y.
        cx, cy = sh
        dx, dy = pts[3]
        if dx != cx:
            i(pts[0], pts[1], pts[2], (math.nextafter(dx, cx), dy))
        if dy != cy:
            i(pts[0], pts[1], pts[2], (dx, math.nextafter(dy, cy)))
    # Quadruples from a small square grid: many are co-circular (rectangles, squares).
    grid = [(float(x), float(y)) for x in range(4) for y in range(4)]
    for _ in range(120):
        i(*rng.sample(grid, 4))
    # Points on a circle rounded to float64: the determinant is tiny and of either sign.
    for _ in range(150):
        r = rng.uniform(0.1, 1e4)
        cx, cy = rng.uniform(-1e6, 1e6), rng.uniform(-1e6, 1e6)
        pts = []
        for _k in range(4):
            t = rng.uniform(0, 2 * math.pi)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        i(*pts)
    for _ in range(30):
        i(*[(rng.uniform(-100, 100), rng.uniform(-100, 100)) for _ in range(4)])

    print("\n".join(out))


if __name__ == "__main__":
    main()
