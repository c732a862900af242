#!/usr/bin/python3
"""The width "Fit inside stock" gives a model, worked out with fractions from the rule as a user
reads it: the largest scale at which the model's width fits the job's width, its depth the job's
height, and the part of its height this side keeps the material's thickness.

Run: /usr/bin/python3 import_fit.py fit CASES

Each line of CASES: "name jobWidth jobHeight thickness baseX baseY baseZ bothSides(0/1) slicePercent".
Prints "name.width v" and "name.height v" (the height of the whole model at that scale).
"""
import sys
from fractions import Fraction


def floor_divisor(d):
    return Fraction(1, 1000) if d <= Fraction(1, 1000) else d


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "fit":
        raise SystemExit(__doc__)
    for line in open(sys.argv[2]):
        parts = line.split()
        if not parts:
            continue
        name = parts[0]
        jw, jh, t, bx, by, bz = (Fraction(p) for p in parts[1:7])
        both = parts[7] == "1"
        slice_share = min(max(Fraction(parts[8]) / 100, Fraction(0)), Fraction(1))
        keep = Fraction(1) if both else 1 - slice_share
        scale = min(jw / floor_divisor(bx), jh / floor_divisor(by), t / floor_divisor(bz * keep))
        print(name + ".width", float(scale * bx))
        print(name + ".height", float(scale * bz))


main()
