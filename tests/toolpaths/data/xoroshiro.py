#!/usr/bin/python3
# An independent xoroshiro128+ (the original: a = 55, b = 14, c = 36, with its published jump) seeded
# as the Texture operation seeds it, for the texture tests:
#   xoroshiro.py <seed> <count>
# prints the first <count> outputs after seeding (seed below 1 taken as 1; s0 = seed >> 16,
# s1 = seed & 0xFFFF), the jump and one discarded output, one decimal number a line.
import sys

MASK = (1 << 64) - 1
JUMP = (0xBEAC0467EBA5FACB, 0xD86B048B86AA9922)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Xoroshiro:
    def __init__(self, s0, s1):
        self.s = [s0, s1]

    def next(self):
        s0, s1 = self.s
        result = (s0 + s1) & MASK
        s1 ^= s0
        self.s = [rotl(s0, 55) ^ s1 ^ ((s1 << 14) & MASK), rotl(s1, 36)]
        return result

    def jump(self):
        t0 = t1 = 0
        for word in JUMP:
            for b in range(64):
                if word >> b & 1:
                    t0 ^= self.s[0]
                    t1 ^= self.s[1]
                self.next()
        self.s = [t0, t1]


seed = max(int(sys.argv[1]), 1)
g = Xoroshiro(seed >> 16, seed & 0xFFFF)
g.jump()
g.next()
for _ in range(int(sys.argv[2])):
    print(g.next())
