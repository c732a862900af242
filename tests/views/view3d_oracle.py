#!/usr/bin/python3
"""The 3D view's design frame seen from straight above, rendered in numpy as the reference of the
saved picture: the backdrop gradient, and over it the see-through stock block seen orthographically
from straight above, its top and bottom faces lit as the stock is lit and blended at the block's
alpha.

Usage: view3d_oracle.py render QUESTION. The question's lines:
  the output path (raw RGBA, top row first, alpha 0 where a pixel is not compared)
  W H x0 y0 x1 y1            the window and the top face's rectangle on it (pixels)
  tr tg tb br bg bb          the gradient's top and bottom colours (0..1)
  r g b ex ey ez lx ly lz a  the block's colour, the eye, the light direction and the alpha
Prints "pixels N" with the number of pixels compared.
"""
import sys

import numpy as np


def unit(v):
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


def stock_light_top(base, p, eye, light):
    # The stock lighting of a face whose normal points straight up (see stock_lighting.py).
    n = np.array([0.0, 0.0, 1.0])
    l = unit(np.asarray(light))
    diff = max(float(np.dot(n, l)), 0.0)
    diff2 = 0.35 * max(float(np.dot(n, unit(np.array([-0.4, -0.3, 0.6])))), 0.0)
    h = unit(l + unit(eye - p))
    specular = 0.18 * np.maximum(h[..., 2], 0.0) ** 32
    return base * (0.30 + 0.62 * diff + diff2) + specular[..., None]


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "render", mode
    lines = [l for l in open(path).read().splitlines() if l.strip()]
    out = lines[0].strip()
    w, h, x0, y0, x1, y1 = [float(v) for v in lines[1].split()]
    w, h = int(w), int(h)
    grad = np.array([float(v) for v in lines[2].split()])
    top, bottom = grad[0:3], grad[3:6]
    v = np.array([float(v) for v in lines[3].split()])
    base, eye, light, alpha = v[0:3], v[3:6], v[6:9], v[9]

    ys, xs = np.mgrid[0:h, 0:w]
    cx, cy = xs + 0.5, ys + 0.5
    # The gradient runs in clip space from the bottom colour at -1 to the top colour at +1.
    t = (1.0 - 2.0 * cy / h + 1.0) / 2.0
    backdrop = bottom + (top - bottom) * t[..., None]
    backdrop8 = np.round(np.clip(backdrop, 0, 1) * 255.0)
    # The top face: the plane z = 0 seen orthographically from above maps to the screen affinely.
    wx = (cx - x0) / (x1 - x0) * 100.0
    wy = (cy - y1) / (y0 - y1) * 50.0
    p = np.stack([wx, wy, np.zeros_like(wx)], axis=-1)
    lit = np.clip(stock_light_top(base, p, eye, light), 0.0, 1.0)
    # Two layers: the top face, then the bottom face seen through it; the faces are lit on the side
    # facing the eye, so both take the top's light. The target keeps 8 bits between the layers.
    once = np.round((alpha * lit + (1.0 - alpha) * backdrop8 / 255.0) * 255.0)
    blended = alpha * lit + (1.0 - alpha) * once / 255.0
    inside = (cx > x0) & (cx < x1) & (cy > y0) & (cy < y1)
    rgb = np.where(inside[..., None], np.round(blended * 255.0), backdrop8)

    # Pixels left out: near the face's edges, where the stock's edges and the origin's axes are
    # drawn as lines.
    margin = 5.0
    near_x = (np.abs(cx - x0) < margin) | (np.abs(cx - x1) < margin)
    near_y = (np.abs(cy - y0) < margin) | (np.abs(cy - y1) < margin)
    compared = ~(near_x | near_y)
    rgba = np.zeros((h, w, 4), dtype=np.uint8)
    rgba[..., 0:3] = rgb.astype(np.uint8)
    rgba[..., 3] = np.where(compared, 255, 0)
    with open(out, "wb") as f:
        f.write(rgba.tobytes())
    print(f"pixels {int(compared.sum())}")


main()
