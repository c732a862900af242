#!/usr/bin/python3
"""Writes the record files that the round-trip test reads and writes back.

Usage: /usr/bin/python3 gen_records.py OUTDIR

Each NAME.json is read by the reader its prefix names and written back; the test compares the text
with NAME.out (what the hand-written readers and writers gave, kept when the field tables replaced
them: MIRSEL_WRITE_RECORDS=1 ./mirsel_state_tests --gtest_filter='RecordFiles.*' writes them again).
The files hold every key as the writers put it, values of the wrong kind, integers past 32 bits,
values outside their ranges, missing keys, keys of older versions and keys nobody reads.
"""
import json
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
BIG = 4294967296


def write(name, value, raw=None):
    with open(os.path.join(out, name + ".json"), "w") as f:
        f.write(raw if raw is not None else json.dumps(value, indent=1))


# ---- preferences (settings.json) ----
full_settings = {
    "darkTheme": True, "themeMode": 1, "showGrid": False, "snapGrid": True, "snapObjects": False,
    "gridSpacing": 2.5, "lastPost": "Grbl (mm)", "recentFiles": ["/a/b.mirsel", "/c d/é.mirsel"],
    "eulaAccepted": "1.0", "simResolution": 2048, "simResolutionChosen": True, "rapidRate": 4500.25,
    "lastDir": "/home/u", "showRulers": False, "autosaveMinutes": 0.5, "consoleLogMB": 1e-3,
    "simColorCuts": True, "simSolidSides": False, "antialias3D": False, "viewCube": False, "uiScale": 1.25,
    "simBothSides": False, "showToolpaths2D": False, "showToolpaths3D": True, "showToolpathArrows": False,
    "showVectors3D": False, "showImages3D": False, "showToolpathsMachine": False, "showToolInPreview": False,
    "spinTools": False, "hoverHelp": False, "nodeHints": False, "toolChangeMode": 2, "toolChangePark": True,
    "toolChangeX": -10.125, "toolChangeY": 1e-7, "toolChangeZ": 123456789.5, "probeChangesZOnly": False,
    "toolChangeExtra": "M5\nG4 P1", "probeAtStart": True, "probeAtChanges": True, "probeX": False, "probeY": False,
    "probeZ": False, "probeCentreMark": True, "probeCorner": 3, "probePlateX": 11, "probePlateY": 12,
    "probePlateZ": 9.5, "probeFeed": 50, "probeDistance": 30, "switchTabOnPick": True, "previewAfterCalc": False,
    "recentFonts": ["DejaVu Sans", "Z"], "recentFontCount": 9, "toolFolders": ["Wood", "Wood/Fine"],
    "toolFoldersClosed": ["Wood"], "toolDbUnits": 2, "dockLayout": "{\"version\":2}",
    "toolbar": ["open", "save", "-"], "toolbarHidden": ["print"], "toolbarVersion": 1,
    "lastForms": {"Profile": {"cutDepth": 3}}, "sectionTimes": {"preferences": 5.5, "layout": 0},
    "showComponents2D": False, "showOtherSide": False, "inches": True, "speedUnits": "inch/sec",
    "toolLibraryVersion": 5, "leftPanelOpen": False, "rightPanelOpen": False, "helpPlace": 1,
    "ownWindows": False, "filePreviews": False, "jobAwake": 0, "checkUpdates": False, "skippedVersion": "2.1",
    "graphics": "opengl", "softwareWarned": "llvmpipe", "majorUpdates": False, "crashReports": False,
    "lastUpdateCheck": 1700000000.25, "companyName": "Brenhold & Co", "companyAddress": "1 Lane\nTown",
    "companyPhone": "+44 1", "companyEmail": "a@b.c", "companyWeb": "https://b.c", "companyLogo": "files/logo.png",
    "sheetFooter": "Thanks", "sheetPaper": 1, "sheetLandscape": True,
    "quoting": {"rates": {"hour": 40, "markup": 1.5}, "prefix": "QQ-", "nextNumber": 17, "footer": "f",
                "invoicePrefix": "I-", "nextInvoice": 3, "detail": "Material, machining and labour",
                "setupApart": False, "showDrawings": False, "showRenders": False, "showToolpaths": True,
                "showBreakdown": True, "showSignature": False},
    "lastMachine": "Router", "consoleShowStatus": True, "consoleShowOk": True, "demoMachinesAdded": True,
    "localNetworkAsked": True, "gamepad": {"buttons": [1, 2], "deadZone": 0.2},
    "pathOpt": {"stayDown": False, "lowLifts": False, "areaFirst": True, "partsFirst": True, "rapidDown": False,
                "mergeLines": False, "fitArcs": True, "gap": 2.5},
}
write("settings_full", full_settings)
write("settings_empty", {})
write("settings_wrongkinds", {k: (1 if isinstance(v, (str, list, dict)) else "x") for k, v in full_settings.items()})
write("settings_ranges", {
    "darkTheme": True, "simResolution": 1000, "uiScale": 0.71, "toolDbUnits": 7, "jobAwake": -3, "helpPlace": 0,
    "themeMode": 9, "defaultInches": True, "toolbarVersion": 0, "toolbar": ["a"], "recentFiles": ["x", 5, None],
    "probeCorner": BIG, "recentFontCount": -BIG, "sheetPaper": 2.0, "gridSpacing": BIG * BIG * 4,
    "quoting": {"nextNumber": 0, "nextInvoice": -5, "detail": "Nothing", "rates": [1]},
    "pathOpt": {"gap": 75, "fitArcs": 1}, "sectionTimes": 5, "unknownKey": [1, 2]})
write("settings_legacy", {"darkTheme": True, "defaultInches": True, "pathOpt": {"gap": -1},
                          "toolbarVersion": BIG, "quoting": "old", "gamepad": [1]})
write("settings_negzero", None, raw='{"gridSpacing": -0.0, "pathOpt": {"gap": -0.0}, "rapidRate": 1e-320}')

# ---- dock layouts (the preference "dockLayout") ----
sides = [[{"panels": [0, 1, 2, 3], "active": 2, "weight": 0.75}, {"panels": [9], "active": 0, "weight": 1.25}],
         [{"panels": [4, 5, 6, 7, 1000001], "active": 1, "weight": 1}]]
tabs = [{"id": i, "name": n, "sections": s} for i, n, s in [
    (0, "Design", ["layers", "vectors"]), (1, "Model", ["components"]), (2, "Toolpaths", []),
    (3, "Three", []), (4, "Four", []), (5, "Five", []), (6, "Six", []), (7, "Seven", []), (9, "Mine", ["align"])]]
full_dock = {"version": 2, "sides": sides, "tabs": tabs, "open": {"layers": False, "vectors": True, "nope": False},
             "hidden": {"jobsetup": {"tab": 3, "index": 1}}, "leftOpen": False, "rightOpen": True,
             "leftWidth": 310.5, "rightWidth": 20000, "widths": 2, "order": 2}
write("dock_full", full_dock)
odd = json.loads(json.dumps(full_dock))
odd["sides"][0][0]["active"] = BIG
odd["sides"][0][0]["weight"] = "heavy"
odd["sides"][1][0]["panels"] = [4, 4, "5", 6.0, 7, BIG]
odd["tabs"].append({"id": BIG, "name": "Big"})
odd["tabs"].append({"id": 12, "name": "  "})
odd["tabs"].append({"id": 13, "name": " Spaced ", "sections": ["layers", 5, "nosuch"]})
odd["hidden"] = {"jobsetup": {"tab": "x", "index": -4}, "layers": {"tab": 1}, "nosuch": {}, "drawing": 5}
odd["open"] = {"layers": 1}
odd["leftWidth"] = -5
odd["order"] = 1
write("dock_odd", odd)
write("dock_oldwidths", dict(full_dock, widths=1))
write("dock_array", [[{"panels": [0, 1]}], [{"panels": [4]}]])
write("dock_badversion", dict(full_dock, version=3))

# ---- machines (machines.json) ----
router = {"name": "Router", "conn": 1, "port": "/dev/ttyUSB0", "baud": 250000, "host": "10.0.0.5", "tcpPort": 8080,
          "firmware": 2, "rxBuffer": 127, "pollMs": 100, "travel": [800.5, 760, -100], "jogSteps": [0.05, 2, 20],
          "jogFeedXY": 2500, "jogFeedZ": 500, "spindleRpm": 12000, "spindleMax": 30000, "safeZ": 15,
          "probeThickness": 12.7, "probeFeed": 80, "probeDistance": 20, "probeRetract": 3, "probeLipX": 9,
          "probeLipY": 8, "probePlateSize": 60, "probeLipDrop": 14, "laser": True, "keyboardJog": True,
          "stripComments": False, "resetOnConnect": False, "pauseOnToolChange": False, "showEnvelope": False,
          "showBed": False, "softLimits": False, "keepOutAvoid": False, "startup": ["G21", "G90"], "wcs": 3,
          "macros": [{"name": "Park", "gcode": "G53 G0 Z0"}, {"name": "Zero"}], "motion": {"110": "5000.000",
          "11": "0.010", "x": "1", "120": 7}, "motionSaved": "2026-12-01", "uid": "u1", "modified": 1700000000.5}
odd_machine = {"name": 5, "conn": 7, "baud": BIG, "tcpPort": 2.5, "firmware": -1, "pollMs": 1, "travel": [1, "2"],
               "jogSteps": [], "jogFeedXY": "fast", "laser": 1, "startup": "G21", "wcs": 99,
               "macros": [5, {"name": "N", "gcode": 1}], "motion": [1], "modified": "now", "extra": True}
write("machines_list", [router, {}, odd_machine, {"name": "Clamp", "pollMs": 5000, "wcs": -2,
                                                  "travel": [1, 2, 3, 4], "jogSteps": [1, "x"]}])

# ---- tool and material libraries (tools.json, materials.json) ----
tool = {"id": 7, "name": "Form 1/4", "kind": "Form Tool", "inchUnits": True, "diameter": 6.35, "tipDiameter": 0.5,
        "includedAngle": 60, "cornerRadius": 1, "fluteLength": 22, "numFlutes": 3, "passDepth": 2, "stepover": 2.5,
        "spindleSpeed": 16000, "feedRate": 40, "plungeRate": 10, "feedUnits": "inch/min", "toolNumber": 12,
        "notes": "ogee", "power": 0, "focalLength": 50.8, "profile": [[0, 0], [3, 2], [3.2, 6]],
        "shankDiameter": 6.35, "neckLength": 10, "overallLength": 60, "threadPitch": 1.5, "threadTeeth": 2,
        "folder": " Router/Fine ", "shankGuessed": True, "price": 25.5, "lifeHours": 40,
        "rates": [{"material": "Oak", "passDepth": 1, "stepover": 2, "spindleSpeed": 18000, "feedRate": 30,
                   "plungeRate": 8, "power": 0}, {"material": "MDF"}, 5],
        "uid": "t1", "modified": 12.5}
plain = {"id": 1, "name": "End Mill 6mm", "kind": "End Mill", "inchUnits": False, "diameter": 6, "tipDiameter": 0,
         "includedAngle": 90, "cornerRadius": 0, "fluteLength": 18, "numFlutes": 2, "passDepth": 6, "stepover": 2.4,
         "spindleSpeed": 18000, "feedRate": 1500, "plungeRate": 500, "feedUnits": "mm/min", "toolNumber": 1,
         "notes": "", "power": 0, "uid": "t2", "modified": 0}
odd_tool = {"id": 3, "name": 5, "kind": "Spoon", "units": " Inches", "diameter": "6", "numFlutes": 2.5,
            "feedUnits": 3, "profile": [[5, 9], [1], "x", [2, 3, 4], [-1, 7]], "price": -3, "lifeHours": "x",
            "folder": 7, "shankGuessed": "yes", "rates": {"material": "Oak"}, "modified": "x", "extra": 1}
laser = {"id": 4, "name": "Laser", "kind": "Laser", "units": "mm", "power": 80, "focalLength": 0,
         "shankDiameter": 0, "neckLength": 0, "price": 0}
write("tools_library", [tool, plain, odd_tool, laser, {}])
write("tools_overflow", [dict(plain, numFlutes=BIG)])
write("materials_library", [
    {"name": "Oak", "skin": "Oak", "notes": "quarter sawn", "price": 85.5, "priceBy": "Per m³", "uid": "m1",
     "modified": 3.25},
    {"name": "MDF", "skin": "MDF", "notes": "", "uid": "m2", "modified": 0},
    {"name": "Odd", "skin": "Cheese", "price": 5, "priceBy": "Per mile", "notes": 4},
    {"name": "NoUnit", "price": 5}, 7, {}])

# ---- operation parameters (a toolpath's "params") ----
passes = {"mode": 2, "count": 3, "lastPass": 0.5, "depths": [1, 2.5, "x"]}
finish = {"enabled": True, "allowance": 0.1, "reverse": True}
clear_tool = dict(plain, id=2, name="Clear")
ops = [
    [21, {"startDepth": 1, "cutDepth": 12, "passDepth": 3, "side": 1, "direction": 1, "allowance": 0.2,
          "tabs": {"enabled": True, "count": 6, "length": 5, "height": 1.5, "ramped": False, "manual": True,
                   "positions": [{"id": 3, "t": 0.25}, {"id": 4}]},
          "ramp": {"kind": 2, "distance": 7}, "lead": {"kind": 2, "length": 4,
                                                        "positions": [{"id": 1, "in": 0.1, "out": 0.2}]},
          "reverse": True, "passes": passes, "finish": finish}],
    [21, {}],
    [21, {"side": 9, "direction": -1, "tabs": 5, "ramp": "x", "lead": {"kind": 7}, "passes": {"mode": 0},
          "finish": {"allowance": -1}}],
    [21, {"tabs": {"positions": 5}}],
    [21, {"lead": {"positions": {}}}],
    [21, {"tabs": {"count": BIG}}],
    [22, {"startDepth": 0.5, "cutDepth": 8, "passDepth": 2, "strategy": 2, "rasterAngle": 370, "direction": 1,
          "allowance": 0.1, "profilePass": 1, "ramp": {"kind": 1, "distance": 4}, "clearanceStepover": 40,
          "clearanceTool": clear_tool, "adaptive": {"lift": 0.5, "helixAngle": 60}, "passes": passes,
          "finish": finish}],
    [22, {}],
    [22, {"rasterAngle": -90, "strategy": 1, "adaptive": {"lift": -2, "helixAngle": 0.1}, "ramp": 4,
          "profilePass": 5, "passes": {"count": 0, "lastPass": -1}}],
    [23, {"startDepth": 1, "cutDepth": 20, "peckDepth": 2, "retractGap": 0.5, "dwell": -1}],
    [23, {}],
    [25, {"depth": 0.75}],
    [25, {}],
    [24, {"startDepth": 0.2, "useFlatDepth": True, "flatDepth": 3, "clearanceTool": clear_tool,
          "clearanceStrategy": 2, "sampling": 0.05, "adaptive": {"lift": 1, "helixAngle": 10}}],
    [24, {"clearanceStrategy": 9}],
    [26, {"boundary": 1, "boundaryOffset": 2, "allowance": 0.3, "strategy": 2, "rasterAngle": 45, "direction": 1,
          "profilePass": 2, "pastBase": -1, "ramp": {"kind": 1, "distance": 3}, "passes": passes,
          "adaptive": {"lift": 0.3, "helixAngle": 3}}],
    [26, {}],
    [26, 5],
    [27, {"boundary": 2, "boundaryOffset": 1, "allowance": 0.1, "strategy": 1, "rasterAngle": 720.5,
          "direction": 1, "pastBase": 0.5}],
    [27, {"strategy": 5, "pastBase": -3}],
    [27, "x"],
    [31, {"startDepth": 1, "cutDepth": 4, "passDepth": 1, "ramp": 2, "rampLength": 30, "smooth": False,
          "direction": 1, "passes": passes}],
    [31, {"ramp": 9, "direction": 3}],
    [51, {"depth": 7, "reach": 4, "passes": 3, "side": 2, "direction": 1, "lead": 12, "allowance": 0.2,
          "plunge": True, "exitHole": True, "clearChips": True, "clearEvery": 25}],
    [51, {"passes": -3, "side": 5}],
    [32, {"startDepth": 1, "depth": 5, "passDepth": 1, "direction": 1, "passes": passes}],
    [32, {}],
    [33, {"kind": 1, "depth": 5, "sideGap": 0.2, "bottomGap": 0.4, "stepHeight": 1, "surfaceGap": 3,
          "stepWidth": 12, "passDepth": 2, "direction": 1, "mirror": False, "clearanceTool": clear_tool,
          "clearanceStrategy": 2, "adaptive": {"lift": 0.2, "helixAngle": 8}}],
    [33, {}],
    [37, {"startDepth": 0.1, "minDepth": 0.3, "maxDepth": 2, "minLength": 5, "maxLength": 25, "maxOverlap": 40,
          "variation": 30, "angle": -30, "boundaryOffset": 1, "useSelection": False, "seed": 42}],
    [37, {"seed": 2.5, "angle": "x"}],
    [37, {"seed": -BIG}],
]
write("opparams_all", ops)

# ---- settings file items (sections/*.json of a .mirselsettings) ----
write("items_list", [
    {"uid": "a", "name": "Router", "modified": 5.5, "data": {"x": [1, {"y": None}]}, "file": "files/a.png"},
    {"uid": "b", "name": "Gone", "modified": 1, "deleted": True},
    {"uid": 5, "name": ["x"], "modified": "x", "deleted": 1, "data": None, "file": 3, "other": 1},
    {}])
