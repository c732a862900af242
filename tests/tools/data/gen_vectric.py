#!/usr/bin/python3
"""Makes databases with the Vectric tool-database schema for the import tests.

Usage: /usr/bin/python3 gen_vectric.py OUTDIR

Written by the sqlite3 command-line program; the outline blobs are packed with struct.
  vectric.db          the library the import test expects (tools, folders, rates, warnings)
  vectric-nomat.db    the same without the material table
  vectric-noentity.db without the tool_entity table
"""
import os
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def outline(spans):
    """spans: (kind, sx, sy, ex, ey[, bulge]) in the geometry's unit."""
    b = struct.pack("<IQII", 1, 0, len(spans), 0)
    for s in spans:
        b += struct.pack("<I4d", *s[:5])
        if s[0] == 2:
            b += struct.pack("<d", s[5])
    return "X'%s'" % b.hex()


schema = """
CREATE TABLE tool_tree_entry (id INTEGER PRIMARY KEY, parent_group_id INTEGER, name TEXT,
  tool_geometry_id INTEGER, sibling_order INTEGER);
CREATE TABLE tool_geometry (id INTEGER PRIMARY KEY, tool_type INTEGER, units INTEGER, name_format TEXT,
  diameter REAL, tip_radius REAL, included_angle REAL, flat_diameter REAL, outline BLOB,
  num_flutes INTEGER, flute_length REAL, neck_length REAL, notes TEXT);
CREATE TABLE tool_cutting_data (id INTEGER PRIMARY KEY, feed_rate REAL, length_units INTEGER,
  rate_units INTEGER, plunge_rate REAL, spindle_speed INTEGER, stepdown REAL, stepover REAL,
  tool_number INTEGER);
"""
entity = "CREATE TABLE tool_entity (id INTEGER PRIMARY KEY, tool_geometry_id, tool_cutting_data_id, material_id);\n"
material = "CREATE TABLE material (id INTEGER PRIMARY KEY, name TEXT);\n"

rows = """
INSERT INTO tool_tree_entry VALUES
  (1, NULL, 'Wood', NULL, 0),
  (2, 1, 'Softwood', NULL, 0),
  (3, NULL, 'Router  Bits / 1/4 in Shank', NULL, 1),
  (10, NULL, 'x', 1, 0),
  (11, 2, 'x', 2, 5),
  (12, 2, 'x', 3, 1),
  (13, 1, 'x', 4, 0),
  (14, 3, 'x', 5, 0),
  (15, 3, 'x', 6, 1),
  (16, 3, 'x', 7, 2),
  (17, NULL, 'x', 8, 1),
  (18, NULL, 'x', 9, 2),
  (19, 1, 'x', 10, 5),
  (20, 3, 'x', 11, 9),
  (21, NULL, 'x', 999, 0),
  (22, 99, 'x', 12, 3);
INSERT INTO tool_geometry (id, tool_type, units, name_format, diameter, tip_radius, included_angle,
  flat_diameter, outline, num_flutes, flute_length, neck_length, notes) VALUES
  (1, 1, 1, '{Diameter}{Units Short} End Mill', 0.25, NULL, NULL, NULL, NULL, 2, 0.75, NULL, NULL),
  (2, 3, 0, '{ Included Angle | deg }  V-Bit  {Diameter} {Units}', 12, NULL, 60, NULL, NULL, 2, NULL, NULL, '  Sharp  '),
  (3, 4, 0, 'Engraver {Flat Diameter}', 6, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL),
  (4, 5, 0, 'TBN {Tip Radius}mm {Side Angle}deg', 3, 0.5, 10.8, NULL, NULL, 2, 20, NULL, NULL),
  (5, 8, 0, '{Tool Type} {Diameter}', 0, NULL, NULL, NULL, %s, 2, NULL, NULL, NULL),
  (6, 8, 0, 'Broken form', 0, NULL, NULL, NULL, X'', 2, NULL, NULL, NULL),
  (7, 8, 0, 'Empty form', 0, NULL, NULL, NULL, %s, 2, NULL, NULL, NULL),
  (8, 12, 0, 'Hidden', 3, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL),
  (9, 7, 0, 'Mystery', 3, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL),
  (10, 0, 0, 'Ball  6mm ', 6, NULL, NULL, NULL, NULL, 2, 18, NULL, 'from wood'),
  (11, 0, 0, 'Ball 6mm', 6, NULL, NULL, NULL, NULL, 2, 18, NULL, 'from router folder'),
  (12, 2, 0, '{Tool Type} {Corner Radius}R {Num Flutes}F', 8, 1, NULL, NULL, NULL, 3, 12, 5,
   'see {Tool Type} {Corner Radius}R {Num Flutes}F here');
INSERT INTO tool_cutting_data VALUES
  (1, 100, NULL, 5, 30, 18000, 0.125, 0.1, 3),
  (2, 2000, NULL, 1, 500, 18000, 1, 1, 7),
  (3, 1500, 0, 1, 400, 16000, 2, 0.5, NULL),
  (4, NULL, 0, 1, 400, 16000, 2, 0.5, 9),
  (5, 800, NULL, 1, 200, 12000, 1.5, 2.4, NULL),
  (6, 900, NULL, 1, 300, 14000, 3, 2.4, NULL),
  (7, 700, NULL, 0, 100, 10000, 4, 3, NULL),
  (8, 3, NULL, 2, 1, 20000, 0.5, 0.3, 0);
""" % (outline([(2, 0, 0, 0, 10, 1.0)]), outline([]))

entities = """
INSERT INTO tool_entity (tool_geometry_id, tool_cutting_data_id, material_id) VALUES
  ('1', 1, 2), (1, 2, 2), (2, 3, NULL), (2, 4, NULL), (11, 5, 1), (10, 6, 1), (12, 7, 5), (4, 8, NULL), (5, 77, 1);
"""
materials = "INSERT INTO material VALUES (1, 'MDF board'), (2, 'Unobtainium');\n"


def make(name, sql):
    path = os.path.join(out, name)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["sqlite3", "-batch", path], input=sql.encode(), check=True)


make("vectric.db", schema + entity + material + rows + entities + materials)
make("vectric-nomat.db", schema + entity + rows + entities)
make("vectric-noentity.db", schema + material + rows + materials)
with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("vectric.db\nvectric-nomat.db\nvectric-noentity.db\n")
