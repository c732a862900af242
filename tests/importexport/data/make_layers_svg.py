"""Writes layers.svg: a drawing as Inkscape saves one, with labelled layers, nested groups and
transforms, hidden parts and parts the import leaves out.

Made by: /usr/bin/python3 tests/importexport/data/make_layers_svg.py tests/importexport/data/layers.svg
"""
import sys

SVG = """<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Made by make_layers_svg.py -->
<svg
   width="200mm"
   height="100mm"
   viewBox="0 0 400 200"
   version="1.1"
   id="svg1"
   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
   xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
   xmlns="http://www.w3.org/2000/svg"
   xmlns:svg="http://www.w3.org/2000/svg">
  <sodipodi:namedview id="namedview1" pagecolor="#ffffff" inkscape:document-units="mm" />
  <defs id="defs1">
    <rect id="inDefs" x="0" y="0" width="5" height="5" />
  </defs>
  <g inkscape:label="Cut" inkscape:groupmode="layer" id="layer1" transform="translate(10,5)">
    <rect id="cutRect" x="10" y="20" width="60" height="40" rx="6"
       style="fill:none;stroke:#ff0000;stroke-width:0.5" />
    <g id="g12" transform="rotate(30 50 50)">
      <path id="cutPath" d="M 20 30 L 80 30 C 90 30 90 60 80 60 L 20 60 Z" style="fill:#00ff00" />
      <g transform="scale(2)">
        <circle id="smallCircle" cx="30" cy="20" r="5" stroke="blue" fill="none" />
      </g>
    </g>
  </g>
  <g inkscape:label="Engrave" inkscape:groupmode="layer" id="layer2" transform="matrix(1 0 0 1 200 0)">
    <polygon id="tri" points="10,10 90,10 50,80" fill="#123456" />
    <ellipse id="ell" cx="100" cy="150" rx="40" ry="20" transform="rotate(15 100 150)" style="stroke:black" />
    <text id="label" x="10" y="190">Not imported</text>
    <line id="hiddenLine" x1="0" y1="0" x2="50" y2="50" stroke="red" visibility="hidden" />
  </g>
  <g inkscape:label="Hidden" inkscape:groupmode="layer" id="layer3" style="display:none">
    <rect id="hiddenRect" x="0" y="0" width="10" height="10" />
  </g>
</svg>
"""

with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(SVG)
