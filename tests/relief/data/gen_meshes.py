#!/usr/bin/python3
"""Makes the mesh reader fixtures in meshes/ with struct (binary STL records, "<f" floats) and plain
text, independently of the C++ readers:

    /usr/bin/python3 gen_meshes.py meshes

cube.stl            binary: a unit cube from (0, 0, 0) to (1, 2, 3), 12 facets
cube.STL            the same bytes under an upper-case extension
count0.stl          84 bytes, count 0
count1000.stl       header count 1000, two records present
solidheader.stl     binary whose header starts with "solid" and holds no "facet": 1 facet
hugecount.stl       100 bytes whose header claims 4,294,967,295 facets
nan.stl             binary, one facet with a NaN vertex coordinate
inf.stl             binary, one facet with an infinite vertex coordinate
ascii_lf.stl        ASCII, two facets, a four-vertex loop and a two-vertex loop, LF line ends
ascii_cr.stl        the same text with CR line ends
ascii_crlf.stl      the same text with CR LF line ends
ascii_nan.stl       ASCII with the vertex word "nan"
short_solid.stl     83 bytes: "solid x" and spaces
short_zero.stl      83 zero bytes
fan.obj             a quad face "1 2 3 4", normals and texture lines, a two-index face
fan.Obj             the same under a mixed-case extension
negative.obj        faces "-3 -2 -1" and slashed "1/1/1 2//2 3/3"
zero.obj            face "0 1 2"
range.obj           face "1 2 5" after three vertices
badfloat.obj        a vertex "v 1 x 2"
infword.obj         a vertex "v 1 inf 2"
model.ply           any bytes
"""
import os
import struct
import sys

CUBE_V = [(0, 0, 0), (1, 0, 0), (1, 2, 0), (0, 2, 0), (0, 0, 3), (1, 0, 3), (1, 2, 3), (0, 2, 3)]
CUBE_F = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
          (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]


def record(tri, normal=(0.0, 0.0, 0.0)):
    out = struct.pack("<3f", *normal)
    for v in tri:
        out += struct.pack("<3f", *v)
    return out + b"\0\0"


def binary(tris, header=b"", count=None):
    head = header.ljust(80, b"\0")[:80]
    n = len(tris) if count is None else count
    return head + struct.pack("<I", n) + b"".join(record(t) for t in tris)


ASCII = """solid demo
  facet normal 0 0 1
    outer loop
      vertex 0 0 0
      vertex 1 0 0
      vertex 0 1 0
    endloop
  endfacet
  facet normal 0 0 1
    outer loop
      vertex 1.5e0 0 0
      vertex 2 0 0.25
      vertex 2 1 -0.5
      vertex 9 9 9
    endloop
  endfacet
  facet normal 0 0 1
    outer loop
      vertex 5 5 5
      vertex 6 5 5
    endloop
  endfacet
endsolid demo
"""

FAN = """# a quad and friends
v 0 0 0
v 1 0 0 1.0
v 1 1 0
v 0 1 0
vn 0 0 1
vt 0 0
o thing
g part
s off
usemtl none
f 1 2 3 4
f 1 2
vertex 9 9 9
"""


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("ascii"))

    cube = binary([[CUBE_V[i] for i in f] for f in CUBE_F], b"cube")
    put("cube.stl", cube)
    put("cube.STL", cube)
    put("count0.stl", binary([]))
    two = [[(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 0, 1), (1, 0, 1), (0, 1, 2)]]
    put("count1000.stl", binary(two, count=1000))
    put("solidheader.stl", binary([two[0]], b"solid but binary"))
    put("hugecount.stl", binary([], count=4294967295) + b"\0" * 16)
    put("nan.stl", binary([[(0, 0, 0), (float("nan"), 0, 0), (0, 1, 0)]]))
    put("inf.stl", binary([[(0, 0, 0), (1, 0, 0), (0, float("inf"), 0)]]))
    put("ascii_lf.stl", ASCII)
    put("ascii_cr.stl", ASCII.replace("\n", "\r"))
    put("ascii_crlf.stl", ASCII.replace("\n", "\r\n"))
    put("ascii_nan.stl", ASCII.replace("vertex 1 0 0", "vertex nan 0 0"))
    put("short_solid.stl", "solid x".ljust(83))
    put("short_zero.stl", b"\0" * 83)
    put("fan.obj", FAN)
    put("fan.Obj", FAN)
    put("negative.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nf 1/1/1 2//2 3/3\r\n")
    put("zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n")
    put("range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 5\n")
    put("badfloat.obj", "v 1 x 2\n")
    put("infword.obj", "v 1 inf 2\n")
    put("model.ply", "ply\n")


if __name__ == "__main__":
    main()
