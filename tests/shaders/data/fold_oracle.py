#!/usr/bin/python3
# Folds of binary operators on 32-bit words, computed with numpy's int32, uint32 and float32.
# Question lines: "name kind op a b" (kind int, uint or float; a and b unsigned words).
# Answer lines: "name word", or "name -1" where the operation is not folded (division by zero).
import sys
import warnings

import numpy as np

warnings.simplefilter("ignore")


def as_int(w):
    return int(np.array([w], dtype=np.uint32).view(np.int32)[0])


def word(v):
    return int(np.array([v & 0xFFFFFFFF], dtype=np.uint64).astype(np.uint32)[0])


def fold(kind, op, a, b):
    if kind == "float":
        x = np.array([a], dtype=np.uint32).view(np.float32)[0]
        y = np.array([b], dtype=np.uint32).view(np.float32)[0]
        if op == "/" and y == 0:
            return -1
        r = {"+": x + y, "-": x - y, "*": x * y, "/": x / y}[op]
        return int(np.array([r], dtype=np.float32).view(np.uint32)[0])
    if op in ("/", "%") and b == 0:
        return -1
    if kind == "int":
        x, y = as_int(a), as_int(b)
        if op == "/":
            q = abs(x) // abs(y)
            return word(q if (x < 0) == (y < 0) else -q)
        if op == "%":
            r = abs(x) % abs(y)
            return word(r if x >= 0 else -r)
        if op == ">>":
            return word(x >> (b & 31))
    else:
        x, y = a, b
        if op == "/":
            return x // y
        if op == "%":
            return x % y
        if op == ">>":
            return x >> (b & 31)
    if op == "<<":
        return word(x << (b & 31))
    return word({"+": x + y, "-": x - y, "*": x * y, "&": x & y, "|": x | y, "^": x ^ y}[op])


def main():
    with open(sys.argv[2]) as f:
        for line in f:
            name, kind, op, a, b = line.split()
            print(name, fold(kind, op, int(a), int(b)))


main()
