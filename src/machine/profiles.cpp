/*
 * Holds the machine profiles' defaults and moves the list of them between memory and a JSON file.
 * One table ties each JSON key to its field and serves both directions, so reading and writing
 * stay in step. Reading starts each profile from the defaults and ends with at least one machine,
 * while saving replaces the file with the whole list. Demo machines are ordinary profiles
 * recognised by name alone. Two text helpers turn typed input into jog steps and file names.
 */
#include "machine/profiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/fileio.h"
#include "base/floattext.h"
#include "base/jsonrecord.h"
#include "base/text.h"

namespace mirsel {

namespace {

// True only when the whole text is one decimal 32-bit number: "110" passes, while "", "11x" and
// "99999999999" fail. from_chars stops quietly at the first character it cannot use, so the end
// position has to be compared as well.
bool readDecimalInt(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The controller's settings by number ("110": "5000.000"); keys that are no number are passed over.
void readMotion(const Json* v, const Json&, MachineProfile& p) {
  if (!v || !v->is_object()) return;
  for (const auto& [key, value] : v->items()) {
    int32_t number = 0;
    // Entries are appended, so this counts on p starting with an empty motion list, as a new
    // profile does.
    if (readDecimalInt(key, number)) p.motion.emplace_back(number, jsonAsString(value));
  }
}

Json motionJson(const MachineProfile& p) {
  Json motion = Json::object();
  // A number listed twice is written once, with the later text, because the second assignment
  // replaces the first.
  for (const auto& [number, text] : p.motion) motion[std::to_string(number)] = text;
  return motion;
}

// Up to three numbers; the axes a short list leaves out keep their travel.
void readTravel(const Json* v, const Json&, MachineProfile& p) {
  if (!v || !v->is_array()) return;
  for (size_t i = 0; i < std::min<size_t>(3, v->size()); ++i) p.travel[i] = jsonAsNumber((*v)[i]);
}

const JsonRecord<MachineMacro>& macroTable() {
  static const JsonRecord<MachineMacro> table{
      {}, {jf::text("name", &MachineMacro::name), jf::text("gcode", &MachineMacro::gcode)}};
  return table;
}

// The reader never fails on content: each key is taken only when its JSON kind fits, an integer
// beyond 32 bits counts as the wrong kind, and every other key keeps a new profile's value.
const JsonRecord<MachineProfile>& profileTable() {
  using R = MachineProfile;
  // A field without an entry here is neither loaded nor saved, so a new profile field needs its
  // line in this table. The keys are the file's format: after renaming one, the value stored under
  // the old key is no longer picked up.
  static const JsonRecord<R> table{
      {},
      {jf::text("name", &R::name),
       jf::integer("conn", &R::conn, intRange(0, 2)),
       jf::text("port", &R::port),
       jf::integer("baud", &R::baud),
       jf::text("host", &R::host),
       jf::integer("tcpPort", &R::tcpPort),
       jf::integer("firmware", &R::firmware, intRange(0, 2)),
       jf::integer("rxBuffer", &R::rxBuffer),
       jf::integer("pollMs", &R::pollMs, intRange(50, 2000)),
       jf::custom<R>("travel", readTravel,
                     [](const R& p) { return Json::array({p.travel[0], p.travel[1], p.travel[2]}); }),
       jf::numbers("jogSteps", &R::jogSteps, true),
       jf::number("jogFeedXY", &R::jogFeedXY),
       jf::number("jogFeedZ", &R::jogFeedZ),
       jf::number("spindleRpm", &R::spindleRpm),
       jf::number("spindleMax", &R::spindleMax),
       jf::number("safeZ", &R::safeZ),
       jf::number("probeThickness", &R::probeThickness),
       jf::number("probeFeed", &R::probeFeed),
       jf::number("probeDistance", &R::probeDistance),
       jf::number("probeRetract", &R::probeRetract),
       jf::number("probeLipX", &R::probeLipX),
       jf::number("probeLipY", &R::probeLipY),
       jf::number("probePlateSize", &R::probePlateSize),
       jf::number("probeLipDrop", &R::probeLipDrop),
       jf::flag("laser", &R::laser),
       jf::flag("keyboardJog", &R::keyboardJog),
       jf::flag("stripComments", &R::stripComments),
       jf::flag("resetOnConnect", &R::resetOnConnect),
       jf::flag("pauseOnToolChange", &R::pauseOnToolChange),
       jf::flag("showEnvelope", &R::showEnvelope),
       jf::flag("showBed", &R::showBed),
       jf::flag("softLimits", &R::softLimits),
       jf::flag("keepOutAvoid", &R::keepOutAvoid),
       jf::texts("startup", &R::startup),
       jf::integer("wcs", &R::wcs, intRange(0, 5)),
       jf::records("macros", &R::macros, macroTable()),
       jf::custom<R>("motion", readMotion, motionJson),
       jf::text("motionSaved", &R::motionSaved),
       jf::text("uid", &R::uid),
       jf::number("modified", &R::modified)}};
  return table;
}

}  // namespace

MachineProfile newMachineProfile(std::string name) {
  MachineProfile p;
  p.name = std::move(name);
  return p;
}

MachineProfile machineProfileFromJson(const Json& node) {
  // The new profile passed here is what supplies the value of each key the node lacks, the name
  // included.
  return recordFromJson(profileTable(), node, newMachineProfile("My machine"));
}

Json machineProfileToJson(const MachineProfile& p) {
  return jsonFromRecord(profileTable(), p);
}

MachinesFileRead readMachinesFile(const std::string& path) {
  MachinesFileRead out;
  std::error_code ec;
  // With an error code this test does not throw. A missing file skips the block and leaves whole
  // true, so a first start does not count as damage.
  if (std::filesystem::is_regular_file(path, ec)) {
    try {
      const Json root = parseJson(readFileBytes(path));
      if (!root.is_array()) out.whole = false;
      for (const Json& element : root.is_array() ? root : Json::array()) {
        // Such an element clears whole but still adds a default profile: [5, {"name": "A"}] gives
        // two machines, "My machine" and "A".
        if (!element.is_object()) out.whole = false;
        out.machines.push_back(machineProfileFromJson(element));
      }
    } catch (const std::exception&) {
      // Drops the machines read before the exception, so a failed read never returns part of a
      // list.
      out.machines.clear();
      out.whole = false;
    }
  }
  // Reached with an empty list by a missing file, a failed read, a root that is no list, and a
  // plain "[]"; only the first and last of these leave whole true.
  if (out.machines.empty()) out.machines.push_back(newMachineProfile("My machine"));
  return out;
}

std::vector<MachineProfile> readMachines(const std::string& path) {
  return readMachinesFile(path).machines;
}

void saveMachines(const std::string& path, const std::vector<MachineProfile>& machines) {
  try {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, and then there is no folder to create.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    Json list = Json::array();
    for (const MachineProfile& p : machines) list.push_back(machineProfileToJson(p));
    // The text is complete before the write starts, so an exception while converting leaves the
    // existing file untouched.
    writeFileReplacing(path, jsonPrettyText(list) + "\n");
  } catch (const std::exception&) {
    // The list in memory stays; the next save tries again.
  }
}

MachineProfile demoCncProfile() {
  MachineProfile p = newMachineProfile("Demo CNC");
  p.conn = TransportKind::demo;
  p.firmware = FirmwareKind::grbl;
  p.travel = {800, 760, 100};
  p.resetOnConnect = false;
  return p;
}

MachineProfile demoLaserProfile() {
  MachineProfile p = newMachineProfile("Demo Laser");
  p.conn = TransportKind::demo;
  p.firmware = FirmwareKind::grbl;
  p.laser = true;
  p.travel = {400, 400, 50};
  p.spindleRpm = 500;
  p.spindleMax = 1000;
  p.resetOnConnect = false;
  // Removes the "Go to park" macro that every new profile starts with; the demo CNC keeps it.
  p.macros.clear();
  return p;
}

namespace {
bool hasMachineNamed(const std::vector<MachineProfile>& machines, std::string_view name) {
  return std::any_of(machines.begin(), machines.end(), [&](const MachineProfile& p) { return p.name == name; });
}
}  // namespace

int addDemoMachines(std::vector<MachineProfile>& machines) {
  int added = 0;
  // The loop variable is a copy, so it can be moved into the list. If "Demo CNC" is already there,
  // only the laser is added and the result is 1; a repeated call returns 0.
  for (MachineProfile demo : {demoCncProfile(), demoLaserProfile()})
    if (!hasMachineNamed(machines, demo.name)) {
      machines.push_back(std::move(demo));
      ++added;
    }
  return added;
}

bool hasDemoMachines(const std::vector<MachineProfile>& machines) {
  // These names must match the ones set in demoCncProfile and demoLaserProfile. A demo machine the
  // user has renamed counts as absent.
  return hasMachineNamed(machines, "Demo CNC") && hasMachineNamed(machines, "Demo Laser");
}

std::vector<double> parseJogSteps(std::string_view text) {
  std::vector<double> steps;
  size_t start = 0;
  // Runs one step past the last character so that the end of the text closes the final piece.
  // "0.1, 1;1 -5" is cut into "0.1", "", "1", "1" and "-5", which leaves 0.1 and 1.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != ';') continue;
    const std::string_view piece = trimSpace(text.substr(start, i - start));
    start = i + 1;
    double value = 0;
    // The isfinite test is needed beside the sign test, because NaN <= 0 is false and would let
    // NaN through.
    if (piece.empty() || !parseFloat(piece, value) || !std::isfinite(value) || value <= 0) continue;
    // Compares values, not texts, so "1" and "1.0" give one step.
    if (std::find(steps.begin(), steps.end(), value) == steps.end()) steps.push_back(value);
  }
  if (steps.empty()) return {0.1, 1, 10, 100};
  return steps;
}

std::string safeFileStem(std::string_view name) {
  std::string kept;
  // Works byte by byte: the bytes of a non-ASCII UTF-8 letter all lie outside these ranges, so the
  // letter vanishes whole. "a/b: c" becomes "ab c".
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
        c == '.' || c == '_')
      kept += c;
  const std::string_view trimmed = trimSpace(kept);
  // trimmed only points into kept, so the result has to be a new string.
  return trimmed.empty() ? std::string("job") : std::string(trimmed);
}

}  // namespace mirsel
