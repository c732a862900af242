"""pikepdf's reading of a written manual's bookmarks and links, in millimetres from the top-left
corner of each page.

Usage: manual_read.py FILE
Prints one line per bookmark, depth first: "outline DEPTH PAGE TOP TITLE" (PAGE the 0-based page
the destination names, TOP its height from the top of that page), then one line per link
annotation: "uri PAGE X Y W H URI" or "dest PAGE X Y W H TARGET TOP".
"""
import sys

import pikepdf

MM = 25.4 / 72.0


def page_index(pdf, ref):
    for i, page in enumerate(pdf.pages):
        if page.objgen == ref.objgen:
            return i
    return -1


def top_of(pdf, dest):
    index = page_index(pdf, dest[0])
    height = float(pdf.pages[index].MediaBox[3])
    return index, (height - float(dest[3])) * MM


def walk(pdf, item, depth):
    while item is not None:
        index, top = top_of(pdf, item.Dest)
        print("outline %d %d %.2f %s" % (depth, index, top, str(item.Title)))
        if "/First" in item:
            walk(pdf, item.First, depth + 1)
        item = item.get("/Next")


def main():
    pdf = pikepdf.open(sys.argv[1])
    root = pdf.Root
    if "/Outlines" in root and "/First" in root.Outlines:
        walk(pdf, root.Outlines.First, 1)
    for i, page in enumerate(pdf.pages):
        height = float(page.MediaBox[3])
        for annot in page.obj.get("/Annots", []):
            x0, y0, x1, y1 = [float(v) for v in annot.Rect]
            box = "%.2f %.2f %.2f %.2f" % (x0 * MM, (height - y1) * MM, (x1 - x0) * MM, (y1 - y0) * MM)
            if "/A" in annot:
                print("uri %d %s %s" % (i, box, bytes(annot.A.URI).decode("latin-1")))
            else:
                index, top = top_of(pdf, annot.Dest)
                print("dest %d %s %d %.2f" % (i, box, index, top))


if __name__ == "__main__":
    main()
