"""pikepdf's reading of a written PDF's bookmarks and links.

Usage: pdf_read.py FILE
Prints one line per bookmark, depth first: "outline DEPTH COUNT TITLE -> PAGE" (COUNT the /Count
entry or "none"; PAGE the 0-based page the destination names), then one line per link annotation:
"link PAGE uri URI" or "link PAGE dest TARGET".
"""
import sys

import pikepdf


def page_index(pdf, ref):
    for i, page in enumerate(pdf.pages):
        if page.objgen == ref.objgen:
            return i
    return -1


def walk(pdf, item, depth):
    while item is not None:
        count = item.get("/Count")
        print("outline %d %s %s -> %d" % (depth, "none" if count is None else int(count), str(item.Title),
                                          page_index(pdf, item.Dest[0])))
        if "/First" in item:
            walk(pdf, item.First, depth + 1)
        item = item.get("/Next")


def main():
    pdf = pikepdf.open(sys.argv[1])
    root = pdf.Root
    if "/Outlines" in root:
        print("outlines %d" % int(root.Outlines.Count))
        walk(pdf, root.Outlines.First, 1)
    for i, page in enumerate(pdf.pages):
        for annot in page.obj.get("/Annots", []):
            if "/A" in annot:
                print("link %d uri %s" % (i, bytes(annot.A.URI).decode("latin-1")))
            else:
                print("link %d dest %d" % (i, page_index(pdf, annot.Dest[0])))


if __name__ == "__main__":
    main()
