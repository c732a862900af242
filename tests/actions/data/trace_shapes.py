# Makes trace_shapes.png, the picture the traced areas are compared with potrace's on:
#   /usr/bin/python3 trace_shapes.py trace_shapes.png
# Dark shapes on white: a disc, a ring (an outline with a hole), a tilted bar, a triangle and a
# grey patch darker than the middle threshold, with a semi-transparent corner that counts as white.
import sys

from PIL import Image, ImageDraw

im = Image.new("RGBA", (240, 160), (255, 255, 255, 255))
d = ImageDraw.Draw(im)
d.ellipse((12, 14, 82, 84), fill=(0, 0, 0, 255))
d.ellipse((100, 10, 180, 90), fill=(20, 20, 20, 255))
d.ellipse((122, 32, 158, 68), fill=(255, 255, 255, 255))
d.polygon([(20, 150), (60, 100), (75, 112), (35, 160)], fill=(0, 0, 0, 255))
d.polygon([(190, 20), (232, 70), (186, 80)], fill=(10, 10, 40, 255))
d.rectangle((100, 110, 170, 150), fill=(70, 70, 70, 255))
d.rectangle((200, 110, 235, 150), fill=(0, 0, 0, 40))
im.save(sys.argv[1], optimize=True)
