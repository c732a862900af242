#!/usr/bin/python3
# Referee of the moulding's pass curves: the rail offset out to the far edge of the moulding and
# back in to the pass, both steps done by shapely, against the curves the program made.
# The file named by the first argument: "rail <closed 0|1> x y x y ...", "far <distance> <round|mitre>", "pass <distance back>
# <round|mitre>", then one "curve x y x y ..." line per curve. stdout: "hausdorff <value>".
import sys
from shapely.geometry import LineString, MultiLineString, Polygon

def nums(words):
    v = [float(w) for w in words]
    return list(zip(v[0::2], v[1::2]))

rail = None
closed = False
far = back = None
curves = []
for line in open(sys.argv[1]):
    w = line.split()
    if not w:
        continue
    if w[0] == "rail":
        closed = w[1] == "1"
        rail = nums(w[2:])
    elif w[0] == "far":
        far = (float(w[1]), w[2])
    elif w[0] == "pass":
        back = (float(w[1]), w[2])
    elif w[0] == "curve":
        pts = nums(w[1:])
        if closed:
            pts.append(pts[0])
        curves.append(LineString(pts))

JOIN = {"round": 1, "mitre": 2}

if closed:
    g = Polygon(rail).buffer(far[0], resolution=64, join_style=JOIN[far[1]], mitre_limit=5.0)
    if abs(back[0]) > 1e-12:
        g = g.buffer(-back[0], resolution=64, join_style=JOIN[back[1]], mitre_limit=5.0)
    expected = g.boundary
else:
    line = LineString(rail)
    g = line.parallel_offset(far[0], "right", resolution=64, join_style=JOIN[far[1]], mitre_limit=5.0)
    if abs(back[0]) > 1e-12:
        # The side facing the rail, whichever way the offset line runs.
        sides = [g.parallel_offset(back[0], s, resolution=64, join_style=JOIN[back[1]], mitre_limit=5.0)
                 for s in ("left", "right")]
        g = min(sides, key=lambda c: c.hausdorff_distance(line))
    expected = g
got = MultiLineString(curves)
print("hausdorff", max(expected.hausdorff_distance(got), got.hausdorff_distance(expected)))
