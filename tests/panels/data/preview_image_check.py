# Checks a saved preview picture with Pillow: it is a PNG of the expected size, and the colour of a
# cut place differs clearly from the colour of an uncut place.
# Usage: preview_image_check.py PATH WIDTH HEIGHT CUT_X CUT_Y UNCUT_X UNCUT_Y (places as fractions)
import sys

from PIL import Image


def mean_colour(image, fx, fy):
    w, h = image.size
    cx, cy = int(fx * w), int(fy * h)
    pixels = [image.getpixel((x, y)) for x in range(cx - 2, cx + 3) for y in range(cy - 1, cy + 2)]
    return [sum(p[i] for p in pixels) / len(pixels) for i in range(3)]


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    cut_x, cut_y, uncut_x, uncut_y = (float(a) for a in sys.argv[4:8])
    image = Image.open(path)
    if image.format != "PNG" or image.size != (width, height):
        print("not the expected PNG:", image.format, image.size)
        return 1
    image = image.convert("RGB")
    cut, uncut = mean_colour(image, cut_x, cut_y), mean_colour(image, uncut_x, uncut_y)
    difference = sum(abs(a - b) for a, b in zip(cut, uncut))
    print("cut", cut, "uncut", uncut, "difference", difference)
    return 0 if difference > 60 else 1


sys.exit(main())
