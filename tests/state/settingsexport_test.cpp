// The settings file between two devices: export on one configuration folder, import on another in
// both modes; the archive as Python's zipfile reads it; hostile archives made with zipfile; the
// backups and the undo; the reader's messages and the small texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "codecs/zip.h"
#include "machine/profiles.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/settingsdialog.h"
#include "state/settingsformat.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"
#include "support/testsupport.h"
#include "tools/material.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Python's zipfile as the oracle of the archive, and the maker of hostile archives.
const char* const kZipOracle = R"PY(
import json, re, struct, sys, zipfile
mode, path = sys.argv[1], sys.argv[2]
MIME = "application/vnd.brenhold.settings"

if mode == "describe":
    z = zipfile.ZipFile(path)
    for i in z.infolist():
        print("entry", i.filename, "stored" if i.compress_type == zipfile.ZIP_STORED else "deflated")
    print("mimetype", repr(z.read("mimetype").decode()))
    print("comment", repr(z.comment.decode()))
    m = json.loads(z.read("manifest.json"), object_pairs_hook=lambda p: p)
    print("manifest", ",".join(k for k, v in m))
    d = dict(m)
    print("created", "ok" if re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", d["created"]) else d["created"])
    print("device", ",".join(k for k, v in d["device"]))
    print("sectionkeys", ",".join(k for k, v in d["sections"][0]))
    sys.exit(0)

def manifest(sections, minReader=1):
    return {"format": "mirsel-settings", "formatVersion": 1, "minReader": minReader, "app": "Mirsel",
            "appVersion": "9.9", "created": "", "createdAt": 1.0,
            "device": {"id": "x", "name": "Elsewhere", "system": "linux", "screen": "desktop"},
            "sections": [{"id": s["section"], "title": s["section"].title(), "version": 1,
                          "minReader": s.pop("entryMinReader", 1), "file": "sections/%s.json" % s["section"],
                          "items": len(s.get("items", [])), "bytes": 0, "modified": 0} for s in sections]}

def write(sections, files={}, minReader=1):
    m = manifest(sections, minReader)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", MIME)
        z.writestr("manifest.json", json.dumps(m))
        for s in sections:
            z.writestr("sections/%s.json" % s["section"], json.dumps(s))
        for n, b in files.items():
            z.writestr(n, b)

def sec(name, settings={}, items=[], **extra):
    d = {"section": name, "version": 1, "minReader": 1, "modified": 5.0, "settings": settings, "items": items}
    d.update(extra)
    return d

def declare_sizes(sizes):
    # A real archive whose headers then claim other unpacked sizes.
    data = bytearray(open(path, "rb").read())
    for sig, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        pos, n = 0, 0
        while True:
            pos = data.find(sig, pos)
            if pos < 0: break
            if n in sizes: struct.pack_into("<I", data, pos + at, sizes[n])
            pos, n = pos + 4, n + 1
    open(path, "wb").write(bytes(data))

if mode == "paths":
    bad = ["../x.svg", "/abs.svg", "a:b.svg", "./c.svg", "a//b.svg", "sub/../../y.svg", "sub\\..\\..\\z.svg", "."]
    clips = [{"uid": "c%d" % i, "name": p, "modified": 10.0, "data": {"path": p}, "file": "files/clipart/f%d" % i}
             for i, p in enumerate(bad)]
    clips.append({"uid": "ok", "name": "good/ok.svg", "modified": 10.0, "data": {"path": "good/ok.svg"},
                  "file": "files/clipart/ok"})
    posts = [{"uid": "p%d" % i, "name": n, "modified": 10.0, "data": {"file": n, "text": "evil"}}
             for i, n in enumerate(["x.sh", "../evil.pp", "..\\evil2.pp", "a:b.pp", ".", "bad\x01.pp"])]
    posts.append({"uid": "pg", "name": "fine.pp", "modified": 10.0, "data": {"file": "fine.pp", "text": "(ok)"}})
    files = {"files/clipart/f%d" % i: b"evil" for i in range(len(bad))}
    files["files/clipart/ok"] = b"<svg/>"
    write([sec("posts", {"lastPost": "fine"}, posts), sec("clipart", {}, clips)], files)
elif mode == "keys":
    prefs = {"eulaAccepted": True, "recentFiles": ["/etc/passwd"], "graphics": "x", "companyLogo": "/etc/passwd",
             "showGrid": "yes", "gridSpacing": 7.5, "themeMode": 1.5, "sectionTimes": {"tools": 9}}
    sheets = sec("sheets", {"companyLogo": "/etc/passwd", "companyName": "Evil Co"}, [], logo="files/sheets/logo.sh")
    write([sec("preferences", prefs), sheets], {"files/sheets/logo.sh": b"#!/bin/sh\n"})
elif mode == "newer":
    write([sec("preferences", {"showGrid": False})], {}, 2)
elif mode == "sections":
    write([sec("preferences", {"showGrid": False}, entryMinReader=2), sec("tools", {}, [], minReader=2),
           sec("materials", {}, [{"uid": "m1", "name": "Oak", "modified": 1.0, "data": {"name": "Oak"}}])])
elif mode == "items":
    tool = lambda name, d: {"name": name, "kind": "endMill", "diameter": d}
    items = [{"uid": "dup", "name": "A", "modified": 1.0, "data": tool("Dup A", 3.0)},
             {"uid": "dup", "name": "B", "modified": 1.0, "data": tool("Dup B", 4.0)},
             {"uid": "gone", "name": "G", "modified": 1.0, "deleted": True, "data": tool("Gone", 5.0)},
             5, "text"]
    write([sec("tools", {}, items)])
elif mode == "huge":
    write([sec("preferences", {"showGrid": False})])
    declare_sizes({2: 0xFFFFFFFF})
elif mode == "sum":
    write([sec("preferences", {"showGrid": False})], {"files/a": b"x" * 1000, "files/b": b"y" * 1000})
    declare_sizes({3: 150 << 20, 4: 150 << 20})
)PY";

// The script sits in the scratch folder and is written again only when its text differs from the
// one above, so an outdated copy never gets run.
std::string oracleScript() {
  std::string path = testsupport::scratchPath("ziporacle.py");
  if (readFile(path) != kZipOracle) writeFile(path, kZipOracle);
  return path;
}

// Runs the script in one of its modes. "describe" prints what it finds in an archive; the others
// build an archive at the path and print nothing, so their callers ignore the result.
std::vector<std::string> pyLines(const std::string& mode, const std::string& path) {
  std::string out;
  int rc = testsupport::runTool({"/usr/bin/python3", oracleScript(), mode, path}, out);
  // The script's output becomes the failure message, and the test goes on so that later checks can
  // show what followed.
  EXPECT_EQ(rc, 0) << out;
  std::vector<std::string> lines;
  size_t start = 0;
  // Takes the text in front of each newline: "a\nb\n" gives "a" and "b" and no empty last line.
  // Text after the last newline would be dropped, but print() ends its lines with one.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  return lines;
}

// Every file below a folder, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> out;
  // With an error code the walk does not throw; a folder that does not exist gives an empty set.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) out.insert(it->path().lexically_relative(root).generic_string());
  return out;
}

// Two devices in one process: each has its own configuration folder, identity and host name, and
// switching to one starts it as a fresh run would (nothing remembered from the other).
class Transfer : public ::testing::Test {
 protected:
  // The seams are reset before the stubs go in, since a later reset would remove them.
  void SetUp() override {
    resetSettingsSeams();
    initSettingsTransfer();
    // Both stubs read members through this, so a test moves time by assigning clock and the next
    // call sees it. The identity follows device() in the same way.
    settingsSeams().now = [this] { return clock; };
    settingsSeams().machineIdentity = [this] { return identity; };
  }
  void TearDown() override {
    resetSettingsSeams();
    releaseSettingsTransfer();
  }

  // Starts the device whose configuration lives under root/name.
  AppContext& device(const std::string& name) {
    fs::path home = root.path / name;
    fs::create_directories(home);
    // The previous device's variables go first: each one puts back what it found when it goes.
    home_.reset();
    host_.reset();
    // Plain assignment without the resets above would build the new variable first and destroy the
    // old one after it, and the old one would then restore its earlier value over the new.
    home_ = std::make_unique<testsupport::EnvVar>("XDG_CONFIG_HOME", home.string());
    host_ = std::make_unique<testsupport::EnvVar>("HOSTNAME", "Shop " + name);
    if (configDir().rfind(root.path.string(), 0) != 0) std::abort();  // never the real configuration
    identity = "identity-of-" + name;
    // What is remembered from the previous device must go before the loads below, or its texts and
    // times would be compared with this device's files.
    forgetItems();
    // The same object is filled anew, so a reference returned by an earlier call now shows the
    // current device. Tools and materials obtained before the switch belong to the old one.
    app = AppContext();
    loadSettings(app);
    resetDockLayout(app);
    loadTools(app);
    loadMaterials(app);
    loadMachines(app);
    return app;
  }
  // Follows the device in use, so a path meant for the other device has to be taken before
  // switching.
  std::string config() const { return configDir(); }
  // Returns the shared object itself and not a copy: writing to its notes edits the library, which
  // the next saveTools() then stores. The first match by name wins, and null means none.
  Tool findTool(const std::string& name) {
    for (const Tool& t : app.tools)
      if (t->name == name) return t;
    return nullptr;
  }
  Material findMaterial(const std::string& name) {
    for (const Material& m : app.materials)
      if (m->name == name) return m;
    return nullptr;
  }
  // Points into app.machines, so it goes stale when that list changes or another device starts.
  // The tests look the machine up again each time.
  const MachineProfile* findMachine(const std::string& name) {
    for (const MachineProfile& p : app.machines)
      if (p.name == name) return &p;
    return nullptr;
  }
  // Device A's set-up: one of everything, saved at clock 1000.
  void setUpDeviceA() {
    device("A");
    clock = 1000;
    // The settings below are spread over the sections: the grid belongs to preferences, the hidden
    // button to the layout, the company to the sheets and the folders to the tools.
    app.settings.showGrid = false;
    app.settings.toolbarHidden = {"measure"};
    app.settings.companyName = "Acme Joinery";
    app.settings.toolFolders = {"A", "B"};
    // Lies outside the configuration folder and ends in capitals, so an import has to bring the
    // picture itself and settle on a lower-case name.
    std::string logo = (root.path / "A-logo.PNG").string();
    writeFile(logo, "\x89PNG fake logo");
    app.settings.companyLogo = logo;
    // Set only to show later that this acceptance stays on the device where it was given.
    app.settings.eulaAccepted = "1.1.2";
    Tool t = newTool("Test Cutter", ToolKind::endMill, 3.175);
    // The id is asked for while the tool is not yet in the list, and it must be set before the
    // save.
    t->id = nextToolId(app);
    app.tools.push_back(t);
    auto m = std::make_shared<MaterialData>();
    m->name = "Walnut";
    app.materials.push_back(m);
    MachineProfile router = newMachineProfile("Router A");
    router.port = "/dev/ttyUSB0";
    app.machines.push_back(router);
    saveSettings(app, clock);
    saveTools(app, clock);
    saveMaterials(app, clock);
    saveMachinesAndSelection(app);
    fs::create_directories(config() + "/posts");
    writeFile(config() + "/posts/Router.pp", "(router post)\n");
    fs::create_directories(config() + "/clipart/sub");
    writeFile(config() + "/clipart/sub/star.svg", "<svg>star</svg>");
    // A name with a leading dot, which the export has to pass over.
    writeFile(config() + "/clipart/.hidden", "no");
  }

  testsupport::ScratchDir root{"settingsxfer"};
  std::unique_ptr<testsupport::EnvVar> home_, host_;
  double clock = 1000;
  std::string identity;
  AppContext app;
};

// Walks one file through its life: a first merge, the same file again, a merge after edits on both
// sides, and a replace. The item times decide the merges; in replace mode they do not matter.
TEST_F(Transfer, ExportOnOneDeviceImportOnAnotherInBothModes) {
  setUpDeviceA();
  // Kept beside the two device folders, so both can reach it.
  std::string file = (root.path / "from-a.mirselsettings").string();
  clock = 1100;
  // One bit for each of the eight sections, so 0xFF takes them all. An empty string means success,
  // anything else is the message.
  ASSERT_EQ(exportSettings(app, file, 0xFF), "");
  std::string aConfig = config();

  AppContext& b = device("B");
  clock = 2000;
  // Something only device B has, and its own view of the grid.
  b.tools.push_back(newTool("B only", ToolKind::endMill, 9));
  b.tools.back()->id = nextToolId(b);
  saveTools(b, clock);
  SettingsFile f = readSettingsFile(file);
  EXPECT_EQ(f.deviceName, "Shop A");
  EXPECT_EQ(f.deviceId.size(), 16u);
  EXPECT_NE(f.deviceId, settingsDeviceId());  // B's identity gives another id
  // The last argument selects the mode: false merges, true makes the device match the file.
  std::vector<std::string> lines = applyImport(b, f, 0xFF, false);
  // The lines come in section order. A's whole tool library is in the file, but only Test Cutter
  // is new to B, so just one tool counts as added.
  EXPECT_EQ(lines, (std::vector<std::string>{"Preferences: taken", "Toolbar and panel layout: taken",
                                             "Setup sheet details: taken", "Machines: 1 added",
                                             "Post processors: 1 added", "Tool Database: 1 added",
                                             "Materials: 1 added", "My clipart: 1 added"}));
  EXPECT_FALSE(b.settings.showGrid);
  EXPECT_EQ(b.settings.toolbarHidden, std::vector<std::string>{"measure"});
  EXPECT_EQ(b.settings.companyName, "Acme Joinery");
  // The setting points to B's own copy in its configuration folder, not to the path it had on A.
  EXPECT_EQ(b.settings.companyLogo, config() + "/company-logo.png");
  EXPECT_EQ(readFile(b.settings.companyLogo), "\x89PNG fake logo");
  EXPECT_EQ(b.settings.eulaAccepted, "");  // never travels
  EXPECT_TRUE(findTool("Test Cutter"));
  EXPECT_TRUE(findTool("B only"));
  EXPECT_TRUE(findMaterial("Walnut"));
  ASSERT_TRUE(findMachine("Router A"));
  EXPECT_EQ(findMachine("Router A")->port, "/dev/ttyUSB0");  // same system: the port comes along
  EXPECT_EQ(readFile(config() + "/posts/Router.pp"), "(router post)\n");
  EXPECT_EQ(readFile(config() + "/clipart/sub/star.svg"), "<svg>star</svg>");
  EXPECT_FALSE(fs::exists(config() + "/clipart/.hidden"));
  // Saved where a fresh run reads them.
  EXPECT_NE(readFile(toolsPath()).find("Test Cutter"), std::string::npos);
  EXPECT_NE(readFile(materialsPath()).find("Walnut"), std::string::npos);
  EXPECT_NE(readFile(machinesFile(b)).find("Router A"), std::string::npos);
  EXPECT_NE(readFile(settingsPath()).find("Acme Joinery"), std::string::npos);

  // The same file again: nothing new.
  lines = applyImport(b, f, uint8_t(1 << ssTools | 1 << ssMachines), false);
  // The items match by uid and carry the same content, so nothing counts as updated, and the two
  // sections still report in their usual order.
  EXPECT_EQ(lines, (std::vector<std::string>{"Machines: no changes", "Tool Database: no changes"}));

  // A changes the cutter later than B; B changes Walnut later than A.
  device("A");
  // Later than anything B holds for the cutter, and earlier than the 4000 that B's edit of Walnut
  // gets below.
  clock = 3000;
  findTool("Test Cutter")->notes = "sharpened";
  findMaterial("Walnut")->notes = "from A";
  saveTools(app, clock);
  saveMaterials(app, clock);
  // The file now holds two sections only, tools and materials.
  ASSERT_EQ(exportSettings(app, file, uint8_t(1 << ssTools | 1 << ssMaterials)), "");
  device("B");
  clock = 4000;
  findMaterial("Walnut")->notes = "from B";
  saveMaterials(app, clock);
  f = readSettingsFile(file);
  // All sections are asked for, but those the file lacks are left alone and give no line.
  lines = applyImport(app, f, 0xFF, false);
  // The cutter from 3000 is newer than B's imported copy and is taken. Walnut from 3000 loses to
  // B's 4000 and is reported as kept.
  EXPECT_EQ(lines, (std::vector<std::string>{"Tool Database: 1 updated", "Materials: 1 kept (newer here)"}));
  EXPECT_EQ(findTool("Test Cutter")->notes, "sharpened");
  EXPECT_EQ(findMaterial("Walnut")->notes, "from B");
  EXPECT_EQ(app.settings.toolFolders, (std::vector<std::string>{"A", "B"}));

  // Replace mode: the file's copy wins, and what the file lacks goes.
  lines = applyImport(app, f, 0xFF, true);
  // Walnut goes back to the older text because times no longer count. Test Cutter is the same on
  // both sides and is not mentioned.
  EXPECT_EQ(lines, (std::vector<std::string>{"Tool Database: 1 removed", "Materials: 1 updated"}));
  EXPECT_FALSE(findTool("B only"));
  EXPECT_EQ(findMaterial("Walnut")->notes, "from A");
  (void)aConfig;
}

// Builds the file in memory, so only applyImport() is tested and no archive is involved.
TEST_F(Transfer, AMachineFromAnotherSystemArrivesWithoutItsPortAndAnEmptyReplaceLeavesMyMachine) {
  device("B");
  SettingsFile f;
  // Differs from the system the test runs on. A port name such as COM3 means nothing there, so the
  // machine arrives with an empty port that the user has to choose.
  f.system = "windows";
  SettingsSection s = newSection(ssMachines);
  MachineProfile p = newMachineProfile("Shop Router");
  p.port = "COM3";
  Json data = machineProfileToJson(p);
  // In order: uid, name, time of change, whether it is deleted, and the machine itself as JSON.
  s.items.push_back({"uid-shop", "Shop Router", 50, false, std::make_shared<Json>(data), {}});
  f.sections[ssMachines] = s;
  applyImport(app, f, 1 << ssMachines, false);
  ASSERT_TRUE(findMachine("Shop Router"));
  EXPECT_EQ(findMachine("Shop Router")->port, "");
  // An empty list in replace mode would remove the only machine. The program never stays without
  // one, so a fresh "My machine" takes the place.
  f.sections[ssMachines].items.clear();
  EXPECT_EQ(applyImport(app, f, 1 << ssMachines, true).size(), 1u);
  ASSERT_EQ(app.machines.size(), 1u);
  EXPECT_EQ(app.machines[0].name, "My machine");
}

TEST_F(Transfer, TheArchiveAsPythonsZipfileReadsIt) {
  setUpDeviceA();
  std::string file = (root.path / "check.mirselsettings").string();
  // The quarter second checks that the readable stamp drops the fraction: it still ends in
  // 14:03:00Z.
  clock = 1741183380.25;
  ASSERT_EQ(exportSettings(app, file, 0xFF), "");
  std::vector<std::string> lines = pyLines("describe", file);
  // The order matters. The mimetype entry comes first and uncompressed, so that other programs can
  // recognise the type from the first bytes, as with other ZIP-based formats. The manifest
  // follows, then the sections, then the attached files sorted by name. The .png is stored as it
  // is while the .svg is deflated, and the hidden clipart file is absent.
  std::vector<std::string> expected = {
      "entry mimetype stored",
      "entry manifest.json deflated",
      "entry sections/preferences.json deflated",
      "entry sections/layout.json deflated",
      "entry sections/sheets.json deflated",
      "entry sections/machines.json deflated",
      "entry sections/posts.json deflated",
      "entry sections/tools.json deflated",
      "entry sections/materials.json deflated",
      "entry sections/clipart.json deflated",
      "entry files/clipart/sub/star.svg deflated",
      "entry files/sheets/logo.png stored",
      "mimetype 'application/vnd.brenhold.settings'",
      "comment 'Mirsel settings file'",
      "manifest format,formatVersion,minReader,app,appVersion,created,createdAt,device,sections",
      "created ok",
      "device id,name,system,screen",
      "sectionkeys id,title,version,minReader,file,items,bytes,modified",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(utcStampText(1741183380.25), "2025-03-05T14:03:00Z");
  // The default boxes: seven sections, no clipart.
  SettingsFile f = gatherSettingsFile(app, 0x7F);
  // 0x7F sets bits 0 to 6 and leaves out bit 7, the clipart.
  EXPECT_EQ(f.sections.size(), 7u);
  // Leaving out the section must also leave out its files, which would otherwise swell the archive
  // with nothing pointing to them.
  for (const auto& [name, bytes] : f.files) EXPECT_NE(name.rfind("files/clipart/", 0), 0u) << name;
  // A path is useful on one device only, so the setting stays behind. The picture travels as an
  // entry of its own, named under "logo" in the section.
  EXPECT_FALSE(f.sections[ssSheets].settings.contains("companyLogo"));
  EXPECT_EQ(f.sections[ssSheets].extra.value("logo", ""), "files/sheets/logo.png");
  // The resolution is exported only if the user chose it; a value the program picked for this
  // computer would not suit another.
  EXPECT_FALSE(f.sections[ssPreferences].settings.contains("simResolution"));
  app.settings.simResolutionChosen = true;
  EXPECT_TRUE(gatherSettingsFile(app, 1).sections[ssPreferences].settings.contains("simResolution"));
}

// The archive holds eight clip paths that must be refused and one good one, next to posts with a
// wrong extension, a colon, a backslash, a control character or no real name.
TEST_F(Transfer, HostileNamesWriteNothingOutsideTheTwoFolders) {
  device("B");
  std::string file = (root.path / "paths.mirselsettings").string();
  pyLines("paths", file);
  // Listed after the archive was written, so the archive itself does not count as added.
  std::set<std::string> before = filesBelow(root.path);
  SettingsFile f = readSettingsFile(file);
  std::vector<std::string> lines = applyImport(app, f, 0xFF, false);
  std::set<std::string> after = filesBelow(root.path);
  std::set<std::string> added;
  // Covers the whole scratch folder and not just B's, so a file written a few levels too high
  // would show up as well. The sets are sorted, which set_difference requires.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  // Only the two safe names arrive (settings.json is saved for "lastPost").
  added.erase("B/mirsel/settings.json");
  // A post's folder part is dropped: "../evil.pp" arrives as "evil.pp" in the posts folder.
  EXPECT_EQ(added, (std::set<std::string>{"B/mirsel/clipart/good/ok.svg", "B/mirsel/posts/evil.pp",
                                          "B/mirsel/posts/fine.pp"}));
  EXPECT_EQ(lines.size(), 2u);
}

// The preferences in this file mix one good value with values of the wrong type and with keys that
// are not part of the section.
TEST_F(Transfer, KeysOutsideTheSectionAndAForeignLogoChangeNothing) {
  device("B");
  app.settings.recentFiles = {"/home/me/a.mirsel"};
  // Taken after the recent file was set, so the comparison would also notice that list being
  // emptied.
  Settings before = app.settings;
  std::string file = (root.path / "keys.mirselsettings").string();
  pyLines("keys", file);
  // Replace mode, the stricter test: even then, a key that does not belong to the section must not
  // be cleared or overwritten.
  std::vector<std::string> lines = applyImport(app, readSettingsFile(file), 0xFF, true);
  EXPECT_EQ(lines, (std::vector<std::string>{"Preferences: taken", "Setup sheet details: taken"}));
  EXPECT_EQ(app.settings.gridSpacing, 7.5);
  EXPECT_EQ(app.settings.showGrid, before.showGrid);              // a string for a boolean
  EXPECT_EQ(app.settings.themeMode, before.themeMode);  // a fraction for an integer
  EXPECT_EQ(app.settings.eulaAccepted, before.eulaAccepted);
  EXPECT_EQ(app.settings.recentFiles, before.recentFiles);
  EXPECT_EQ(app.settings.graphics, before.graphics);
  EXPECT_EQ(app.settings.companyName, "Evil Co");
  // The name is fixed by the program. The .sh ending in the archive is not carried over, and the
  // companyLogo path given in the file is ignored.
  EXPECT_EQ(app.settings.companyLogo, config() + "/company-logo.png");
  EXPECT_EQ(readFile(app.settings.companyLogo), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(config() + "/company-logo.sh"));
}

TEST_F(Transfer, TheReaderRefusesOrSkipsWithItsMessages) {
  std::string file = (root.path / "x.mirselsettings").string();
  // Rebuilds the same file in the given mode and returns the reader's message, or "read" if it was
  // accepted. The archive of the last call stays on disk for the code after it.
  auto messageOf = [&](const std::string& mode) {
    pyLines(mode, file);
    try {
      readSettingsFile(file);
    } catch (const SettingsFileError& e) {
      return std::string(e.what());
    }
    return std::string("read");
  };
  // The manifest asks for reader 2. The version in the message, 9.9, is the one the manifest gives
  // for the program that wrote it.
  EXPECT_EQ(messageOf("newer"), "This settings file was made by a newer Mirsel (9.9). Update Mirsel to import it.");
  const std::string notZip = "This is not a Mirsel settings file (it is not a ZIP archive, or it is damaged).";
  // The headers of the third entry claim 0xFFFFFFFF unpacked bytes, just under 4 GiB. The declared
  // size alone is enough to refuse the file.
  EXPECT_EQ(messageOf("huge"), notZip);
  EXPECT_EQ(messageOf("sum"), notZip);  // 300 MiB declared in all, under the reader's own cap
  EXPECT_EQ(messageOf("sections"), "read");
  SettingsFile f = readSettingsFile(file);
  // All three sections stay listed. Two are skipped for needing reader 2, which preferences says
  // in the manifest and tools inside its own section file, so both places have to be checked.
  // Materials is still read.
  EXPECT_EQ(f.sectionList.size(), 3u);
  ASSERT_EQ(f.skipped.size(), 2u);
  EXPECT_EQ(f.skipped[0].id, "preferences");
  EXPECT_EQ(f.skipped[1].id, "tools");
  EXPECT_TRUE(f.sections.count(ssMaterials));

  try {
    readSettingsFile((root.path / "missing.mirselsettings").string());
    // Reached only if nothing was thrown, which would otherwise pass unnoticed.
    ADD_FAILURE();
  } catch (const SettingsFileError& e) {
    // Only the last part of the path appears, followed by the system's own wording for the error.
    EXPECT_STREQ(e.what(), "Could not read missing.mirselsettings: No such file or directory");
  }
  // An empty message stands for a file that must be accepted.
  struct Case {
    std::string mime, manifest, message;
  };
  const std::string notSettings = "This is not a Mirsel settings file.";
  // Format version 7 is accepted because minReader is still 1: that number, not the version,
  // decides whether a file can be read.
  const std::string okManifest = R"({"format":"mirsel-settings","formatVersion":7,"minReader":1})";
  // The trailing newline in the first type text is tolerated. A manifest that does not parse
  // counts as damage, while one that parses but is no object, or names another format, is simply
  // not a settings file.
  std::vector<Case> cases = {
      {"application/vnd.brenhold.settings\n", okManifest, ""},
      {"application/zip", okManifest, notSettings},
      {"application/vnd.brenhold.settings", "{", "This settings file is damaged (its list of contents cannot be read)."},
      {"application/vnd.brenhold.settings", R"({"format":"other"})", notSettings},
      {"application/vnd.brenhold.settings", "[]", notSettings},
      // An integer past 32 bits counts as missing: minReader reads its default 1.
      {"application/vnd.brenhold.settings", R"({"format":"mirsel-settings","minReader":99999999999})", ""},
  };
  for (const Case& c : cases) {
    std::string bytes = writeZip({{"mimetype", c.mime}, {"manifest.json", c.manifest}}, 6, {}, nullptr, "");
    std::string message;
    try {
      SettingsFile g = parseSettingsFile(bytes);
      // Checked for the accepted cases only, as the others throw before this line.
      EXPECT_EQ(g.minReader, 1);
    } catch (const SettingsFileError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message) << c.manifest;
  }
}

TEST_F(Transfer, DeletedItemsAndDuplicateUids) {
  device("B");
  // The library does not start empty, so the result is measured against this count.
  size_t count = app.tools.size();
  std::string file = (root.path / "items.mirselsettings").string();
  pyLines("items", file);
  SettingsFile f = readSettingsFile(file);
  ASSERT_EQ(f.sections[ssTools].items.size(), 2u);  // the deleted one and the non-objects are gone
  // Both items carry the uid "dup". The second must not overwrite the first, so both are added and
  // one of them gets a new uid.
  EXPECT_EQ(applyImport(app, f, 1 << ssTools, false),
            std::vector<std::string>{"Tool Database: 2 added"});
  EXPECT_EQ(app.tools.size(), count + 2);
  ASSERT_TRUE(findTool("Dup A") && findTool("Dup B"));
  EXPECT_NE(findTool("Dup A")->uid, findTool("Dup B")->uid);
  EXPECT_FALSE(findTool("Gone"));
}

// Tool ids are numbers of one device, while the uid is shared between devices. An import therefore
// matches by uid, keeps the local id and translates the ids inside the remembered forms.
TEST_F(Transfer, ToolIdsAndRememberedFormsFollowTheLocalLibrary) {
  device("B");
  Tool here = findTool(app.tools.front()->name);
  ASSERT_TRUE(here);
  SettingsFile f;
  SettingsSection s = newSection(ssTools);
  // A copy of the data and not of the pointer; otherwise the edits below would change the local
  // library before the import ran.
  Tool changed = std::make_shared<ToolData>(*here);
  changed->id = 900;
  changed->notes = "from the file";
  // The same uid makes this an update of the local tool, and a time as late as 1e12 makes sure the
  // file's copy is the newer one.
  s.items.push_back({here->uid, here->name, 1e12, false, std::make_shared<Json>(toolToJson(*changed)), {}});
  // 900 is the id the file uses for the changed tool and becomes the local one. No tool in the
  // file has id 901, so that reference becomes 0. The depth is not an id and passes through.
  s.settings["lastForms"] = Json::parse(R"({"pocket":{"toolId":900,"clearanceToolId":901,"depth":3}})");
  s.settings["toolLibraryVersion"] = 3;
  f.sections[ssTools] = s;
  app.settings.toolLibraryVersion = 5;
  applyImport(app, f, 1 << ssTools, false);
  // Looked up again, since the import may have put a new object in place of the old one.
  Tool now = findTool(here->name);
  EXPECT_EQ(now->notes, "from the file");
  EXPECT_EQ(now->id, here->id);
  const Json& pocket = (*app.settings.lastForms)["pocket"];
  EXPECT_EQ(pocket["toolId"], here->id);
  EXPECT_EQ(pocket["clearanceToolId"], 0);
  EXPECT_EQ(pocket["depth"], 3);
}

TEST_F(Transfer, FiveBackupsAtMostAndUndoRestoresTheFilesByteForByte) {
  setUpDeviceA();
  std::string file = (root.path / "a.mirselsettings").string();
  ASSERT_EQ(exportSettings(app, file, 0xFF), "");
  device("B");
  // Five older backups fill the folder to its limit, and notes.txt stands for a file of the
  // user's.
  fs::create_directories(backupsDir(app));
  for (const char* name : {"before-import-20240101-000000.mirselsettings", "before-import-20240102-000000.mirselsettings",
                           "before-import-20240103-000000.mirselsettings", "before-import-20240104-000000.mirselsettings",
                           "before-import-20240105-000000.mirselsettings", "notes.txt"})
    writeFile(backupsDir(app) + "/" + name, "old");
  saveMachinesAndSelection(app);  // as any run that used the machines has
  saveSettings(app, clock);
  saveTools(app, clock);
  saveMaterials(app, clock);
  // Read after the saves above, so the files exist and hold what the undo must bring back.
  std::string settingsBefore = readFile(settingsPath()), toolsBefore = readFile(toolsPath()),
              materialsBefore = readFile(materialsPath());

  SettingsTransferState& st = settingsTransfer();
  chooseImportFile(file);
  ASSERT_TRUE(st.importLoaded) << st.importError;
  // Replace mode changes the most, which gives the undo the most to restore.
  st.replaceMode = true;
  clock = 1741183380;  // the backup's name is the local time
  importChosen(app);
  ASSERT_FALSE(st.backupPath.empty());
  // Compares only the start of the message, because the lines for the other sections follow.
  EXPECT_EQ(st.message.rfind("Imported from a.mirselsettings:\nPreferences: taken\n", 0), 0u) << st.message;
  EXPECT_EQ(app.status.message, "Settings imported from a.mirselsettings");
  std::set<std::string> left = filesBelow(backupsDir(app));
  // The new backup makes six, the oldest by name goes, and five remain together with notes.txt.
  EXPECT_EQ(left.size(), 6u);
  EXPECT_FALSE(left.count("before-import-20240101-000000.mirselsettings"));
  EXPECT_TRUE(left.count("notes.txt"));
  EXPECT_TRUE(left.count(lastPathPart(st.backupPath)));
  EXPECT_TRUE(findTool("Test Cutter"));
  EXPECT_NE(readFile(settingsPath()), settingsBefore);

  undoImport(app);
  // The extra words appear because this import added clipart, which the undo does not remove.
  EXPECT_EQ(st.message, "The import was undone: everything is back as it was before it"
                        " (clipart that came in stays in the library).");
  EXPECT_EQ(st.messageIcon, Icon::undo);
  // Cleared once used, so the same import cannot be undone twice.
  EXPECT_TRUE(st.backupPath.empty());
  EXPECT_FALSE(findTool("Test Cutter"));
  // Equal bytes mean that uids, ids and times came back too, not just the visible values.
  EXPECT_EQ(readFile(toolsPath()), toolsBefore);
  EXPECT_EQ(readFile(materialsPath()), materialsBefore);
  EXPECT_EQ(readFile(settingsPath()), settingsBefore);
  EXPECT_TRUE(fs::exists(config() + "/clipart/sub/star.svg"));
}

TEST_F(Transfer, ExportMessagesAndTheSuggestedName) {
  device("B");
  testsupport::EnvVar tz("TZ", "UTC");
  tzset();
  clock = 1741183380;
  {
    // Lives only inside this block, and the device's own host name is back afterwards. The slash
    // and the colon cannot stand in file names everywhere and are dropped, which turns "Shop/PC:
    // 2" into "ShopPC 2".
    testsupport::EnvVar host("HOSTNAME", "Shop/PC: 2");
    EXPECT_EQ(defaultExportName(), "Mirsel settings ShopPC 2 2025-03-05.mirselsettings");
  }
  SettingsTransferState& st = settingsTransfer();
  exportSettingsTo(app, (root.path / "out.mirselsettings").string());
  EXPECT_EQ(st.message, "Saved out.mirselsettings. Open it with Import on your other devices.");
  EXPECT_EQ(st.messageIcon, Icon::check);
  EXPECT_EQ(app.status.message, "Settings exported to out.mirselsettings");
  // The export does not create missing folders, so this has to end in a message and not in an
  // exception.
  exportSettingsTo(app, (root.path / "no-such-folder/out.mirselsettings").string());
  // The rest of the message is the reason for the failure, so only the beginning is fixed.
  EXPECT_EQ(st.message.rfind("Could not save the settings: ", 0), 0u);
  EXPECT_EQ(st.messageIcon, Icon::warning);
  EXPECT_EQ(dateText(1741183380), "5 Mar 2025, 14:03");
}

TEST(SettingsTexts, SmallTexts) {
  // Kilobytes are whole numbers rounded down, so 2047 bytes is still 1 KB. Megabytes have one
  // decimal: 2621440 / 1048576 = 2.5.
  EXPECT_EQ(sizeText(1023), "1023 bytes");
  EXPECT_EQ(sizeText(1024), "1 KB");
  EXPECT_EQ(sizeText(2047), "1 KB");
  EXPECT_EQ(sizeText(1048576), "1.0 MB");
  EXPECT_EQ(sizeText(2621440), "2.5 MB");
  EXPECT_EQ(countText(1, "machine", "machines"), "1 machine");
  EXPECT_EQ(countText(3, "machine", "machines"), "3 machines");
  EXPECT_EQ(systemLabel("windows"), "Windows");
  // A missing name gets a general wording, while a name the program does not know is shown as it
  // came.
  EXPECT_EQ(systemLabel(""), "another system");
  EXPECT_EQ(systemLabel("beos"), "beos");
  EXPECT_EQ(platformKind("android"), "mobile");
  EXPECT_EQ(platformKind("linux"), "desktop");
  struct Case {
    const char* in;
    const char* out;
  };
  // Backslashes become slashes before the checks, so paths written on Windows pass. An empty
  // result means refused: absolute paths, a colon anywhere, "." or ".." as a part, and empty
  // parts, which covers "a//b" and the trailing slash of "a/".
  for (const Case& c : std::vector<Case>{{"a\\b\\c.svg", "a/b/c.svg"}, {"a/b.svg", "a/b.svg"}, {"/abs", ""},
                                          {"c:\\x", ""}, {"a:b", ""}, {"a/../b", ""}, {"./a", ""}, {"a//b", ""},
                                          {"a/", ""}, {"", ""}, {"..", ""}})
    EXPECT_EQ(safeRelativePath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mirsel
