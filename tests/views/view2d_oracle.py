#!/usr/bin/python3
"""The 2D view's frame drawn a second time with cairo from the scene alone, and compared with the
program's read-back.

    view2d_oracle.py SCENE.json OURS.rgba CAIRO.png

SCENE.json holds the view (centre, zoom, rectangle), the job, the objects in list order, the band's
press and pointer and the theme; OURS.rgba the program's window pixels, top row first. The colours,
the grid rule, the mirror of the other side, the hatch and the dash patterns are taken from the
view's description, not from the program. Pixels near an edge of the cairo picture are compared
through a blur, the rest one by one; the handles of the selection (drawn with an icon) are left
out. Prints the counts and exits 1 when the pictures differ.
"""
import json
import math
import sys

import cairo
import numpy as np

THEMES = {
    "Light": {0: 0xE9EBEF, 5: 0x1F2328, 6: 0x667085, 8: 0x2D7FE0, 32: 0xFFFFFF, 35: 0xD9DDE3, 36: 0xEEF0F3},
    "Dark": {0: 0x1E2126, 5: 0xE6E8EB, 6: 0x9AA3AF, 8: 0x3B8BEA, 32: 0x1B1E23, 35: 0x2E333A, 36: 0x23272C},
}
SELECTION = 0xE0309A
ORIGIN = 0xE03030
STOCK_OUTLINE = 0x303030
PREVIEW = 0x2FA84B
DARK_LAYER = 0xDDDDDD
AVOID = (0.88, 0.12, 0.12)


def rgb(h):
    return ((h >> 16) & 255) / 255.0, ((h >> 8) & 255) / 255.0, (h & 255) / 255.0


class View:
    def __init__(self, s):
        self.cx, self.cy = s["centre"]
        self.zoom = s["zoom"]
        self.rx, self.ry, self.rw, self.rh = s["rect"]

    def screen(self, p):
        return ((p[0] - self.cx) * self.zoom + self.rx + self.rw / 2,
                self.ry + self.rh / 2 - (p[1] - self.cy) * self.zoom)

    def world(self, s):
        return (self.cx + (s[0] - self.rx - self.rw / 2) / self.zoom,
                self.cy - (s[1] - self.ry - self.rh / 2) / self.zoom)


def grid_step(min_mm):
    x = min_mm * 0.999999999
    for k in range(-4, 10):
        for m in (1, 2, 5):
            if m * 10.0 ** k >= x:
                return m * 10.0 ** k, m
    return 1e10, 1


def stock_rect(job):
    w, h = job["width"], job["height"]
    ox, oy = {"bottomLeft": (0, 0), "centre": (w / 2, h / 2)}[job["origin"]]
    return -ox, -oy, w - ox, h - oy


def poly(ctx, view, points, closed):
    for i, p in enumerate(points):
        s = view.screen(p)
        (ctx.move_to if i == 0 else ctx.line_to)(*s)
    if closed:
        ctx.close_path()


def stroke(ctx, colour, alpha, width, dashed):
    ctx.set_source_rgba(*colour, alpha)
    ctx.set_line_width(width)
    ctx.set_dash([6, 4] if dashed else [])
    ctx.stroke()


def draw(scene):
    view = View(scene)
    theme = THEMES[scene["theme"]]
    dark = scene["theme"] == "Dark"
    w, h = int(view.rw), int(view.rh)
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)

    # Background: slot 0 lightened towards white by 0.3; the stock in slot 32.
    ctx.set_source_rgb(*[c + (1 - c) * 0.3 for c in rgb(theme[0])])
    ctx.paint()
    x0, y0, x1, y1 = stock_rect(scene["job"])
    sx0, sy0 = view.screen((x0, y1))
    sx1, sy1 = view.screen((x1, y0))
    ctx.set_source_rgb(*rgb(theme[32]))
    ctx.rectangle(sx0, sy0, sx1 - sx0, sy1 - sy0)
    ctx.fill()

    # Grid: the smallest 1-2-5 step of at least 28 px, majors on 5 or 10 units of the decade.
    step, mantissa = grid_step(28 / view.zoom)
    every = 2 if mantissa == 5 else 5
    left, top = view.world((view.rx, view.ry))
    right, bottom = view.world((view.rx + view.rw, view.ry + view.rh))
    for i in range(math.floor(left / step), math.ceil(right / step) + 1):
        x = round((i * step - view.cx) * view.zoom + view.rx + view.rw / 2)
        ctx.set_source_rgb(*rgb(theme[35] if i % every == 0 else theme[36]))
        ctx.rectangle(x, view.ry, 1, view.rh)
        ctx.fill()
    for j in range(math.floor(bottom / step), math.ceil(top / step) + 1):
        y = round(view.ry + view.rh / 2 - (j * step - view.cy) * view.zoom)
        ctx.set_source_rgb(*rgb(theme[35] if j % every == 0 else theme[36]))
        ctx.rectangle(view.rx, y, view.rw, 1)
        ctx.fill()

    ctx.rectangle(sx0, sy0, sx1 - sx0, sy1 - sy0)
    stroke(ctx, rgb(STOCK_OUTLINE), 1, 1.5, False)

    ox, oy = view.screen((0, 0))
    ctx.set_source_rgb(*rgb(ORIGIN))
    ctx.arc(ox, oy, 4, 0, 2 * math.pi)
    ctx.fill()
    for a, b in (((ox - 10, oy), (ox + 10, oy)), ((ox, oy - 10), (ox, oy + 10))):
        ctx.move_to(*a)
        ctx.line_to(*b)
        stroke(ctx, rgb(ORIGIN), 1, 1, False)

    objects = scene["objects"]
    # Bitmaps.
    for o in objects:
        if o["kind"] != "bitmap":
            continue
        bx, by, bw, bh = o["rect"]
        ax, ay = view.screen((bx, by + bh))
        ctx.set_source_rgb(*rgb(o["colour"]))
        ctx.rectangle(ax, ay, bw * view.zoom, bh * view.zoom)
        ctx.fill()

    # The other side, mirrored through the stock's centre line.
    cy = (y0 + y1) / 2
    for o in objects:
        if o["kind"] == "path" and o["side"] != 0:
            poly(ctx, view, [(x, 2 * cy - y) for x, y in o["points"]], o["closed"])
            stroke(ctx, rgb(theme[5]), 0.22, 1, True)

    for o in objects:
        if o["kind"] != "path" or o["side"] != 0:
            continue
        pts = o["points"]
        c = tuple(o["layerColour"])
        if dark and all(v < 0.2 for v in c):
            c = rgb(DARK_LAYER)
        if o["avoid"]:
            # Hatch at 45 degrees every 8 px through the design origin, inside the shape.
            ctx.save()
            poly(ctx, view, pts, True)
            ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
            ctx.clip()
            spacing = 8 / view.zoom
            n = (-math.sin(math.pi / 4), math.cos(math.pi / 4))
            ks = [n[0] * x + n[1] * y for x, y in pts]
            colour = rgb(SELECTION) if o["selected"] else AVOID
            for k in range(math.floor(min(ks) / spacing) - 1, math.ceil(max(ks) / spacing) + 2):
                base = (n[0] * k * spacing, n[1] * k * spacing)
                d = (math.cos(math.pi / 4), math.sin(math.pi / 4))
                a = (base[0] - d[0] * 1000, base[1] - d[1] * 1000)
                b = (base[0] + d[0] * 1000, base[1] + d[1] * 1000)
                ctx.move_to(*view.screen(a))
                ctx.line_to(*view.screen(b))
                stroke(ctx, colour, 0.55, 1, False)
            ctx.restore()
            poly(ctx, view, pts, o["closed"])
            stroke(ctx, rgb(SELECTION) if o["selected"] else AVOID, 1, 2 if o["selected"] else 1.6, True)
        elif o["selected"]:
            poly(ctx, view, pts, o["closed"])
            stroke(ctx, rgb(SELECTION), 1, 1.6, True)
        else:
            poly(ctx, view, pts, o["closed"])
            stroke(ctx, c, 1, 1.2, False)
        if not o["closed"] and pts:
            sx, sy = view.screen(pts[0])
            ctx.rectangle(sx - 3, sy - 3, 6, 6)
            stroke(ctx, rgb(SELECTION) if o["selected"] else c, 1, 1, False)

    # The selection's frame; its handles are left out of the comparison.
    sel = [p for o in objects if o["kind"] == "path" and o["selected"] and o["side"] == 0 for p in o["points"]]
    ignore = []
    if sel:
        bx0, by0 = min(p[0] for p in sel), min(p[1] for p in sel)
        bx1, by1 = max(p[0] for p in sel), max(p[1] for p in sel)
        ax, ay = view.screen((bx0, by1))
        bx, by = view.screen((bx1, by0))
        ctx.rectangle(ax, ay, bx - ax, by - ay)
        stroke(ctx, rgb(theme[8]), 0.7, 1, False)
        mx, my = (ax + bx) / 2, (ay + by) / 2
        for hx in (ax, mx, bx):
            for hy in (ay, my, by):
                ignore.append((hx, hy))
        for hx, hy in ((ax - 16, ay - 16), (bx + 16, ay - 16), (ax - 16, by + 16), (bx + 16, by + 16)):
            ignore.append((hx, hy))

    # The rubber band from the press to the pointer.
    (px, py), (qx, qy) = scene["band"]
    rx0, ry0, rx1, ry1 = min(px, qx), min(py, qy), max(px, qx), max(py, qy)
    if px > qx:
        ctx.set_source_rgba(*rgb(PREVIEW), 0.08)
        ctx.rectangle(rx0, ry0, rx1 - rx0, ry1 - ry0)
        ctx.fill()
        for a, b in (((rx0, ry0), (rx1, ry0)), ((rx1, ry0), (rx1, ry1)), ((rx1, ry1), (rx0, ry1)),
                     ((rx0, ry1), (rx0, ry0))):
            ctx.move_to(*a)
            ctx.line_to(*b)
            ctx.set_dash([5, 4])
            ctx.set_source_rgb(*rgb(PREVIEW))
            ctx.set_line_width(1)
            ctx.stroke()
    else:
        ctx.set_source_rgba(*rgb(theme[8]), 0.08)
        ctx.rectangle(rx0, ry0, rx1 - rx0, ry1 - ry0)
        ctx.fill()
        ctx.rectangle(rx0, ry0, rx1 - rx0, ry1 - ry0)
        stroke(ctx, rgb(theme[8]), 1, 1, False)

    surface.flush()
    data = np.ndarray((h, w, 4), np.uint8, surface.get_data(), strides=(surface.get_stride(), 4, 1))
    picture = data[:, :, [2, 1, 0]].astype(np.int32)  # BGRx in memory
    return surface, picture, ignore


def box_blur(a, r):
    pad = np.pad(a, ((r, r), (r, r), (0, 0)), mode="edge").astype(np.int64)
    c = pad.cumsum(0).cumsum(1)
    c = np.pad(c, ((1, 0), (1, 0), (0, 0)))
    n = 2 * r + 1
    s = c[n:, n:] - c[:-n, n:] - c[n:, :-n] + c[:-n, :-n]
    return s / (n * n)


def main():
    scene = json.load(open(sys.argv[1]))
    surface, want, ignore = draw(scene)
    surface.write_to_png(sys.argv[3])
    h, w = want.shape[:2]
    ours = np.frombuffer(open(sys.argv[2], "rb").read(), np.uint8).reshape(h, w, 4)[:, :, :3].astype(np.int32)

    # An edge of the cairo picture: any colour change within 2 px.
    r = 2
    pad = np.pad(want, ((r, r), (r, r), (0, 0)), mode="edge")
    lo, hi = want.copy(), want.copy()
    for dy in range(2 * r + 1):
        for dx in range(2 * r + 1):
            win = pad[dy:dy + h, dx:dx + w]
            lo, hi = np.minimum(lo, win), np.maximum(hi, win)
    edge = (hi - lo).max(axis=2) > 6
    keep = np.ones((h, w), bool)
    yy, xx = np.mgrid[0:h, 0:w]
    for hx, hy in ignore:
        keep &= (xx - hx) ** 2 + (yy - hy) ** 2 > 14 ** 2

    flat_tol, blur_tol = scene.get("flatTolerance", 6), scene.get("blurTolerance", 28)
    flat_bad = (np.abs(ours - want).max(axis=2) > flat_tol) & ~edge & keep
    blur_bad = (np.abs(box_blur(ours, 3) - box_blur(want, 3)).max(axis=2) > blur_tol) & edge & keep
    print("compared %d flat pixels, %d near edges; %d flat and %d edge pixels differ" %
          (int((~edge & keep).sum()), int((edge & keep).sum()), int(flat_bad.sum()), int(blur_bad.sum())))
    for name, bad in (("flat", flat_bad), ("edge", blur_bad)):
        ys, xs = np.nonzero(bad)
        for y, x in list(zip(ys, xs))[:5]:
            print("  %s (%d, %d): ours %s cairo %s" % (name, x, y, ours[y, x].tolist(), want[y, x].tolist()))
    limit = scene.get("allowedPixels", 0)
    sys.exit(0 if flat_bad.sum() <= limit and blur_bad.sum() <= limit else 1)


main()
