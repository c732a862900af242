# Makes the small picture fixtures of the laser and photo-carving tests:
#   /usr/bin/python3 tests/operations/data/gen_pictures.py tests/operations/data
import sys
from PIL import Image

out = sys.argv[1]

grey = Image.new("L", (10, 5))
grey.putdata([(i * 23 + j * 41) % 256 for j in range(5) for i in range(10)])
grey.save(out + "/grey.png")

colour = Image.new("RGB", (8, 6))
colour.putdata([((i * 37) % 256, (j * 53) % 256, ((i + j) * 29) % 256) for j in range(6) for i in range(8)])
colour.save(out + "/colour.png")

alpha = Image.new("RGBA", (6, 4))
alpha.putdata([((i * 50) % 256, 30, 200, [0, 64, 128, 255][j]) for j in range(4) for i in range(6)])
alpha.save(out + "/alpha.png")
