# The 3D pictures' lit colour of a level top face, worked out with numpy from the lighting the
# renderer applies: arguments base r g b (bytes), light x y z, eye x y z, point x y z; prints the
# colour as three bytes.
import sys

import numpy as np

v = [float(a) for a in sys.argv[1:]]
base = np.array(v[0:3]) / 255.0
light = np.array(v[3:6])
eye = np.array(v[6:9])
point = np.array(v[9:12])
n = np.array([0.0, 0.0, 1.0])
l = light / np.linalg.norm(light)
diff = max(n @ l, 0.0)
l2 = np.array([-0.4, -0.3, 0.6])
l2 = l2 / np.linalg.norm(l2)
diff2 = 0.35 * max(n @ l2, 0.0)
to_eye = (eye - point) / np.linalg.norm(eye - point)
h = (l + to_eye) / np.linalg.norm(l + to_eye)
specular = 0.18 * max(n @ h, 0.0) ** 32
lit = np.clip(base * (0.30 + 0.62 * diff + diff2) + specular, 0.0, 1.0)
print(" ".join(str(int(round(c * 255))) for c in lit))
