#!/usr/bin/python3
"""Makes tool libraries in the formats of other CAM programs for the import tests.

Usage: /usr/bin/python3 gen_libraries.py OUTDIR

  fusion.json, fusion.zip (the same tools as a top-level array in "Library/Tools.JSON", made with
  zipfile), fusion-nojson.zip: Fusion 360 tool libraries.
  carveco*.tdb: Carveco archives packed with struct (class records, UTF-16 text fields).
  carbide*.csv: Carbide Create tool lists (BOM and CR LF; CR alone with Latin-1 text; LF).
"""
import json
import os
import struct
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


# ---- Fusion 360 ----
def geo(**kw):
    return {k.replace("_", "-"): v for k, v in kw.items()}


tools = [
    {"type": "flat end mill", "description": "", "unit": "inches", "product-id": "EM-1",
     "product-link": "https://example.com/em",
     "geometry": geo(DC=0.25, LCF=0.75, SFDM=0.25, NOF=3, OAL=2.5),
     "post-process": {"number": 5},
     "start-values": {"presets": [
         {"name": "Hardwood & MDF", "n": 18000, "v_f": 100, "stepdown": 0.1, "stepover": 0.05},
         {"name": "Oak", "v_f": 50},
         {"name": "Unobtainium", "v_f": 60, "v_f_plunge": 20}]}},
    {"type": "bull nose end mill", "description": "  Bull   6 ", "unit": "millimeters",
     "geometry": geo(DC=6, RE=3, LCF=20, SFDM=6, NOF=2.0, shoulder_length=30, shoulder_diameter=5)},
    {"type": "counter sink", "description": "Sink", "geometry": geo(DC=12.7, SIG=0, TA=45)},
    {"type": "drill", "description": "Drill zero", "geometry": geo(DC=5, SIG=0, LCF=30)},
    {"type": "spot drill", "description": "Spot", "geometry": geo(DC=5, LCF=30)},
    {"type": "thread mill", "description": "Thread", "geometry": geo(DC=4.8, thread_pitch=0, TP=0, TPX=1.5, TPN=2, NT=4, LCF=12)},
    {"type": "laser cutter", "description": "Beam", "geometry": geo(CW=0)},
    {"type": "tapered mill", "description": "Taper", "geometry": geo(DC=1, TA=5.4, RE=0.5, LCF=20)},
    {"type": "tapered mill", "description": "Taper bull", "tapered-type": "tapered_bull_nose",
     "geometry": geo(DC=4, TA=10, RE=1, LCF=10, SFDM=6)},
    {"type": "tapered mill", "description": "Taper ball", "geometry": geo(DC=6, RE=3.004, LCF=10)},
    {"type": "dovetail mill", "description": "Dove", "geometry": geo(DC=12.7, shoulder_diameter=6.35, LCF=12.7, TA=14)},
    {"type": "form mill", "description": "Form", "geometry": geo(DC=10, LCF=6, SFDM=8, profile=[
        {"end": [0, 0]}, {"end": [5, 0]}, {"end": [5, 5], "arc": True, "center": [5, 2.5], "ccw": True},
        {"end": [3, 8]}, {"end": [0, 9]}])},
    {"type": "form mill", "description": "No section", "geometry": geo(DC=10, LCF=6)},
    {"type": "form mill", "description": "Bad point", "geometry": geo(DC=10, profile=[{"end": [1]}])},
    {"type": "tap right hand", "description": "Tap", "geometry": geo(DC=6)},
    {"type": "boring bar", "description": "Bar", "geometry": geo(DC=6)},
    {"type": "circle segment lens", "description": "Lens", "geometry": geo(DC=6)},
    {"type": "plasma cutter", "description": "Torch", "geometry": geo(DC=6)},
    {"type": "probe", "description": "Probe"},
    {"type": "holder", "description": "Holder", "geometry": geo(DC=6)},
    {"type": "turning general", "description": "Lathe", "geometry": geo(DC=6)},
    {"type": "mystery mill", "description": "Odd", "geometry": geo(DC=6)},
    {"type": "flat end mill", "description": "No geo"},
    {"type": "radius mill", "description": "Round", "geometry": geo(DC=6.35, RE=3.175, LCF=10, SFDM=12.7)},
]
write("fusion.json", b"\n  " + json.dumps({"data": tools}).encode())
with zipfile.ZipFile(os.path.join(out, "fusion.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", "not this one")
    z.writestr("Library/Tools.JSON", json.dumps(tools[:3]))
with zipfile.ZipFile(os.path.join(out, "fusion-nojson.zip"), "w") as z:
    z.writestr("readme.txt", "no tools here")


# ---- Carveco ----
def cstr(s, long_prefix=False):
    units = s.encode("utf-16-le", "surrogatepass")
    n = len(units) // 2
    if n >= 0xFF or long_prefix:
        return b"\xff\xfe\xff\xff" + struct.pack("<H", n) + units
    return b"\xff\xfe\xff" + bytes([n]) + units


class Archive:
    def __init__(self):
        self.b = struct.pack("<H", 0)
        self.classes = {}
        self.next = 1

    def obj(self, cls, body):
        if cls in self.classes:
            self.b += struct.pack("<H", 0x8000 | self.classes[cls])
        else:
            self.b += struct.pack("<HHH", 0xFFFF, 1, len(cls)) + cls.encode()
            self.classes[cls] = self.next
            self.next += 1
        self.next += 1
        self.b += b"\x00" + body

    def group(self, name):
        self.obj("tpmDB_GroupStart", cstr(name) + cstr("") + struct.pack("<I", 0))

    def end(self):
        self.obj("tpmDB_GroupEnd", b"")

    def tool(self, cls, name, own=b"", number=1, units=1, D=6.0, depth=2.0, notes="", stepover=2.4,
             spindle=18000.0, feed=1500.0, plunge=500.0, rate=1, A=0.0, B=0.0, custom=False):
        head = (struct.pack("<I", number) + cstr(name) + struct.pack("<Idd", units, D, depth)
                + cstr(notes) + struct.pack("<ddddI", stepover, spindle, feed, plunge, rate) + b"\x00"
                + struct.pack("<ddddd", A, 0, B, 0, 0) + struct.pack("<d", 0))
        if not custom:
            head += struct.pack("<IId", 0, 0, 0) + b"\x00" * 13
        self.obj(cls, head + own)


def segments(segs):
    b = struct.pack("<II", len(segs), 0) + b"\x00" * 13
    for s in segs:
        b += bytes([s[0]]) + struct.pack("<dd", s[1], s[2])
        if s[0] == 8:
            b += struct.pack("<d", s[3])
        b += struct.pack("<I", 0)
    return b + b"\x00" * 25


a = Archive()
a.group("Router Bits")
a.group("  Hardwood ")
a.tool("tpmDB_VBitTool", "V  90", struct.pack("<d", 90), number=4, units=0, D=0.25, depth=0.125, notes=" sharp ",
       stepover=0.05, feed=100, plunge=30, rate=5)
a.end()
a.tool("tpmDB_RadiusedSlotDrillTool", "Ball by radius", struct.pack("<d", 3), D=6)
a.tool("tpmDB_RadiusedSlotDrillTool", "Flat by radius", struct.pack("<d", 0), D=6, rate=2, feed=1.5, plunge=0.5)
a.tool("tpmDB_RadiusedSlotDrillTool", "Corner", struct.pack("<d", 1), D=6, rate=0)
a.tool("tpmDB_FlatConicalTool", "Flat cone", struct.pack("<d", 30) + b"\x00" + struct.pack("<d", 0), D=10)
a.tool("tpmDB_FlatConicalTool", "Engraver", struct.pack("<d", 15) + b"\x00" + struct.pack("<d", 0.5), D=10)
a.tool("tpmDBCustomFormTool", "No segments", segments([]), custom=True)
a.tool("tpmDB_RoundoverTool", "Round none", b"\x00", A=0, B=1)
a.tool("tpmDB_RoundoverTool", "Round 3", b"\x00", A=3, B=2, D=8)
a.tool("tpmDB_OgeeTool", "Ogee", b"\x00")
a.end()
a.end()
a.end()
a.group("MDF/HDF")
a.tool("tpmDB_SlotDrillTool", "Long " + "x" * 300 + " \U0001F600 end", number=0, D=3)
a.tool("tpmDBCustomFormTool", "Custom", segments([(2, 5, 0), (8, 5, 10, 1.0), (2, 2, 12)]), custom=True)
a.tool("tpmDB_RadiusedConicalTool", "Cone ball", struct.pack("<d", 5.4) + b"\x00" + struct.pack("<d", 0.5), D=3,
       rate=3)
a.tool("tpmDB_BallnoseTool", "Ball", D=12, rate=4)
a.tool("tpmDB_DrillTool", "Drill", struct.pack("<d", 118))
a.tool("tpmDB_SlotDrillTool", "After the end", D=3)
write("carveco.tdb", a.b)

a = Archive()
a.tool("tpmDB_SlotDrillTool", "First", D=3)
a.tool("tpmDBCustomFormTool", "Kind five", segments([(5, 1, 1)]), custom=True)
write("carveco-seg5.tdb", a.b)

a = Archive()
a.tool("tpmDB_SlotDrillTool", "First", D=3)
a.obj("tpmDB_GroupStart", b"\xff\xfe\xfe\x01a\x00")
write("carveco-badtext.tdb", a.b)

a = Archive()
a.tool("tpmDB_SlotDrillTool", "First", D=3)
write("carveco-badtag.tdb", a.b + struct.pack("<H", 5) + b"\x00" * 20)

a = Archive()
a.group("\ud800A \udc00")
a.tool("tpmDB_SlotDrillTool", "Half pairs", D=3)
write("carveco-surrogate.tdb", a.b)

a = Archive()
a.group("Only")
a.end()
a.end()
write("carveco-groups.tdb", a.b)
write("carveco-cut.tdb", a.b + struct.pack("<HHH", 0xFFFF, 1, 40) + b"tpmDB_Cut")

# ---- Carbide Create ----
header = ('name,"Type",metric,"Diameter",CornerRadius,flutelength,shaftdiameter,angle,numflutes,number,'
          '3dstepover,rpm,feedrate,plungerate,depth,material,notes,url,model,vendor')
rows = [
    '"1/4"" End, Downcut",end,0,0.25,0,0.75,0.25,0,2,3,,18000,100,30,0.1,Hardwood,"line1\r\nline2",'
    'https://x.example/em,EM-14, Acme / Tools ',
    'Taper A,ball,1,1,0.5,20,4.5,10,3,0,,20000,1000,300,,MDF,,,,',
    'Taper B,ball,1,1,0.5,20,6.35,10,3,0,,20000,1000,300,,,,,,',
    'Corner round,,1,6.35,6.35,0,0,0,2,0,,16000,1200,400,2,,,,,',
    '',
    'Vee,vee,1,12,0,0,0,0,2,0,,16000,1200,400,2,,,,,',
    'Round end,ball,1,8,2,25,8,0,2,0,10,16000,1200,400,2,Plywood,,,,',
    'Ball 10,ball,1,6,3,0,0,0,2,0,10,16000,1200,400,2,,,,,',
    ',end,1,0,0,0,0,0,2,0,,0,0,0,0,,,,,',
    'NoDia,end,1,0,0,0,0,0,2,0,,0,0,0,0,,,,,',
    'Knife,Drag,1,3,0,0,0,0,2,0,,0,0,0,0,,,,,',
    ',end,1,6.35,0,0,0,0,2,0,,0,0,0,0,,,,,',
]
write("carbide.csv", b"\xef\xbb\xbf" + "\r\n".join([header] + rows).encode() + b"\r\n")
write("carbide-cr.csv", "\r".join([header, 'Fräser,end,1,6,0,20,6,0,2,7,,10000,800,200,1.5,Aluminium,,,,Bits']).encode("latin-1"))
write("carbide-lf.csv", "\n".join([header, '"Two\nlines",end,1,6,0,20,6,0,2,7,,10000,800,200,1.5,,,,,', 'Last,end,1,3']).encode())
write("carbide-header.csv", (header + "\n").encode())
with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(sorted(os.listdir(out))) + "\n")
