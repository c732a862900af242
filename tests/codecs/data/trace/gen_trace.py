#!/usr/bin/python3
# Makes shapes.png, a 160 x 120 grey picture of black shapes on white, anti-aliased by drawing at
# eight times the size and averaging 8 x 8 blocks. Run: /usr/bin/python3 gen_trace.py
#   a disc: centre (50, 60), radius 35 pixels                      area pi * 35^2
#   a square frame: outside 60 x 60 from (90, 30), hole 24 x 24 from (108, 48)   area 60^2 - 24^2
# (picture coordinates, y down). The tracing test expects the traced outlines to enclose these areas.
from PIL import Image, ImageDraw

S = 8
W, H = 160, 120
big = Image.new("L", (W * S, H * S), 255)
d = ImageDraw.Draw(big)
cx, cy, r = 50, 60, 35
d.ellipse([(cx - r) * S, (cy - r) * S, (cx + r) * S - 1, (cy + r) * S - 1], fill=0)
d.rectangle([90 * S, 30 * S, 150 * S - 1, 90 * S - 1], fill=0)
d.rectangle([108 * S, 48 * S, 132 * S - 1, 72 * S - 1], fill=255)
big.resize((W, H), Image.BOX).save("shapes.png", optimize=True)
