# The area potrace traces in a picture, for each threshold given: the picture is composited over
# white, its pixels darker than the threshold (lighter, for a threshold written with a trailing
# "i") become the black of a PBM bitmap, potrace traces that (GeoJSON polygons, holes as inner
# rings) and shapely measures the polygons in square pixels.
#   /usr/bin/python3 potrace_area.py PICTURE THRESHOLD...
# prints one line "<threshold> <area>" per threshold, the threshold as given.
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image
from shapely.geometry import shape

picture = Image.open(sys.argv[1]).convert("RGBA")
flat = Image.new("RGBA", picture.size, (255, 255, 255, 255))
flat.alpha_composite(picture)
grey = flat.convert("L")
with tempfile.TemporaryDirectory() as folder:
    for text in sys.argv[2:]:
        light = text.endswith("i")
        level = 255 * (1 - float(text.rstrip("i")))
        bitmap = grey.point(lambda v: 0 if (v >= level if light else v < level) else 255).convert("1")
        pbm = os.path.join(folder, "in.pbm")
        bitmap.save(pbm)
        out = subprocess.run(["potrace", "-b", "geojson", "-o", "-", pbm], check=True, capture_output=True).stdout
        features = json.loads(out)["features"]
        area = sum(shape(f["geometry"]).area for f in features)
        print(text, area)
