#!/usr/bin/python3
"""Makes boolean_pairs.txt: polygon pairs with the areas of their union, intersection, difference
(a minus b) and exclusive or, as shapely computes them.

Run: /usr/bin/python3 gen_boolean_pairs.py > boolean_pairs.txt   (python3-shapely from Debian)

Each operand is a list of rings: outer rings counter-clockwise, holes clockwise inside their outer
ring, so that the non-zero fill rule of the rings is the union of the polygons they make. Every
coordinate is a multiple of 0.0001 (the boolean grid), written with repr so it reads back exactly.
"""
import functools
import math
import random
import sys

from shapely.geometry import Polygon

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import boolean_shapes as shapes  # noqa: E402

rng = random.Random(20240611)


star = functools.partial(shapes.star, rng)
valid_star = functools.partial(shapes.valid_star, rng)
rect = shapes.rect


def star_with_hole(cx, cy, radius, n):
    while True:
        outer = valid_star(cx, cy, radius, n)
        hole = valid_star(cx + rng.uniform(-1, 1), cy + rng.uniform(-1, 1), radius * 0.25, max(3, n // 2))
        if Polygon(outer).contains(Polygon(hole)):
            return (outer, [hole])


cases = []


def add(name, a, b):
    cases.append((name, a, b))


for k in range(14):
    n1, n2 = rng.randint(3, 30), rng.randint(3, 30)
    a = [(valid_star(0, 0, 10, n1), [])]
    b = [(valid_star(rng.uniform(-8, 8), rng.uniform(-8, 8), rng.uniform(4, 12), n2), [])]
    add("random_star_%d" % k, a, b)
for k in range(6):
    a = [star_with_hole(0, 0, 10, rng.randint(8, 24))]
    b = [(valid_star(rng.uniform(-6, 6), rng.uniform(-6, 6), 8, rng.randint(3, 20)), [])]
    if k % 2:
        b.append(star_with_hole(rng.uniform(-4, 4), rng.uniform(-4, 4), 9, 12))
    add("random_holes_%d" % k, a, b)
for k in range(4):
    # Several overlapping polygons in each operand.
    a = [(valid_star(rng.uniform(-5, 5), rng.uniform(-5, 5), 6, rng.randint(3, 15)), []) for _ in range(3)]
    b = [(valid_star(rng.uniform(-5, 5), rng.uniform(-5, 5), 6, rng.randint(3, 15)), []) for _ in range(3)]
    add("random_multi_%d" % k, a, b)
for k in range(4):
    # Grid-aligned rectangles: many shared and collinear edges.
    def rects():
        out = []
        for _ in range(4):
            x0, y0 = rng.randint(0, 8), rng.randint(0, 8)
            out.append((rect(x0, y0, x0 + rng.randint(1, 4), y0 + rng.randint(1, 4)), []))
        return out
    add("grid_rects_%d" % k, rects(), rects())

sq = rect(0, 0, 10, 10)
add("identical", [(sq, [])], [(sq, [])])
add("identical_other_start", [(sq, [])], [(sq[2:] + sq[:2], [])])
add("shared_side", [(sq, [])], [(rect(10, 0, 20, 10), [])])
add("shared_part_of_side", [(sq, [])], [(rect(10, 3, 20, 7), [])])
add("collinear_overlap", [(sq, [])], [(rect(5, 0, 15, 10), [])])
add("touching_corner", [(sq, [])], [(rect(10, 10, 20, 20), [])])
add("inside_touching", [(sq, [])], [(rect(0, 2, 5, 8), [])])
add("contained", [(sq, [])], [(rect(2, 2, 8, 8), [])])
add("disjoint", [(sq, [])], [(rect(20, 0, 30, 10), [])])
add("t_junction", [(sq, [])], [([(10, 5), (20, 0), (20, 10)], [])])
add("collinear_points", [([(0, 0), (2, 0), (5, 0), (10, 0), (10, 4), (10, 10), (0, 10)], [])],
    [([(5, 0), (7, 0), (15, 0), (15, 10), (10, 10), (5, 10)], [])])
add("sliver", [(sq, [])], [([(0, 0), (10, 0.0001), (10, 0.0002)], [])])
add("crossing_bars", [(rect(0, 4, 20, 6), [])], [(rect(9, -5, 11, 15), [])])
add("hole_edge_shared", [(rect(0, 0, 20, 20), [rect(5, 5, 15, 15)])], [(rect(5, 5, 15, 15), [])])
add("island_in_hole", [(rect(0, 0, 30, 30), [rect(5, 5, 25, 25)]), (rect(10, 10, 20, 20), [])],
    [(rect(12, -5, 18, 35), [])])
add("diamond_on_square", [(sq, [])], [([(5, 0), (10, 5), (5, 10), (0, 5)], [])])
add("fan", [([(0, 0), (10, 0), (0, 10)], [])], [([(0, 0), (10, 10), (0, 10)], []), ([(0, 0), (10, 0), (10, 10)], [])])
add("b_empty", [(sq, [])], [])
add("tiny_b", [(sq, [])], [([(1, 1), (1.00002, 1), (1, 1.00002)], [])])

# Far from the origin (50 m): a long edge with a T-junction at its exact middle, and a vertex less
# than a grid unit beside it, where float64 side tests of the 64-bit differences round to zero.
add("far_offset_squares", [(rect(20000, 20000, 20010, 20010), [])], [(rect(20005, 20005, 20015, 20015), [])])
far = [(0.0, 0.0), (50000.0018, 49999.9994), (0.0, 49999.9994)]
add("far_shared_half_edge", [(far, [])], [([(25000.0009, 24999.9997), (50000.0018, 24999.9997), far[1]], [])])
add("far_corner_beside_edge", [(far, [])], [([(27083.3343, 27083.333), (50000.0018, 27083.333), far[1]], [])])

print("# Made by gen_boolean_pairs.py with shapely; values: area of union, intersection, a - b, xor,")
print("# then the summed perimeter of a and b.")
for name, a, b in cases:
    shapes.write_case(sys.stdout, name, a, b)
