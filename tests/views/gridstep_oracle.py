#!/usr/bin/python3
"""The background grid's spacing by a plain search of the 1-2-5 ladder.

Usage: gridstep_oracle.py step QUESTION; lines "name units minMm" (units mm or in) give answers
"name.step v" (in the job's units) and "name.mantissa v".
"""
import sys


def ladder_step(x):
    for k in range(-4, 10):
        for m in (1, 2, 5):
            if m * 10.0 ** k >= x:
                return m * 10.0 ** k, m
    return 1e10, 1


def main():
    if sys.argv[1] != "step":
        sys.exit("unknown mode " + sys.argv[1])
    with open(sys.argv[2]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            name, units, min_mm = parts[0], parts[1], float(parts[2])
            x = (min_mm / 25.4 if units == "in" else min_mm) * 0.999999999
            step, m = ladder_step(x)
            print(f"{name}.step {step!r}")
            print(f"{name}.mantissa {m}")


main()
