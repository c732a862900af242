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
#include "base/jsontree.h"
#include "base/text.h"

namespace mirsel {

namespace {

// The reader never fails on content, so each key is taken only when its JSON kind fits; an
// integer beyond 32 bits counts as the wrong kind and keeps the default.
void readInt(const Json& obj, const char* key, int32_t& out) { out = jsonInt32Or(obj, key, out); }

void readNumber(const Json& obj, const char* key, double& out) {
  const Json* v = jsonGet(obj, key);
  if (v && v->is_number()) out = v->get<double>();
}

void readBool(const Json& obj, const char* key, bool& out) {
  const Json* v = jsonGet(obj, key);
  if (v && v->is_boolean()) out = v->get<bool>();
}

void readString(const Json& obj, const char* key, std::string& out) {
  const Json* v = jsonGet(obj, key);
  if (v && v->is_string()) out = v->get<std::string>();
}

double numberOr0(const Json& v) { return v.is_number() ? v.get<double>() : 0.0; }
std::string stringOrEmpty(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// The float fields in file order, with their keys.
template <typename Profile, typename Fn>
void forEachFloat(Profile& p, Fn fn) {
  fn("jogFeedXY", p.jogFeedXY);
  fn("jogFeedZ", p.jogFeedZ);
  fn("spindleRpm", p.spindleRpm);
  fn("spindleMax", p.spindleMax);
  fn("safeZ", p.safeZ);
  fn("probeThickness", p.probeThickness);
  fn("probeFeed", p.probeFeed);
  fn("probeDistance", p.probeDistance);
  fn("probeRetract", p.probeRetract);
  fn("probeLipX", p.probeLipX);
  fn("probeLipY", p.probeLipY);
  fn("probePlateSize", p.probePlateSize);
  fn("probeLipDrop", p.probeLipDrop);
}

template <typename Profile, typename Fn>
void forEachSwitch(Profile& p, Fn fn) {
  fn("laser", p.laser);
  fn("keyboardJog", p.keyboardJog);
  fn("stripComments", p.stripComments);
  fn("resetOnConnect", p.resetOnConnect);
  fn("pauseOnToolChange", p.pauseOnToolChange);
  fn("showEnvelope", p.showEnvelope);
  fn("showBed", p.showBed);
  fn("softLimits", p.softLimits);
  fn("keepOutAvoid", p.keepOutAvoid);
}

bool readDecimalInt(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

MachineProfile newMachineProfile(std::string name) {
  MachineProfile p;
  p.name = std::move(name);
  return p;
}

MachineProfile machineProfileFromJson(const Json& node) {
  MachineProfile p = newMachineProfile("My machine");
  if (!node.is_object()) return p;
  readString(node, "name", p.name);
  int32_t conn = p.conn;
  readInt(node, "conn", conn);
  p.conn = static_cast<TransportKind>(std::clamp(conn, 0, 2));
  readString(node, "port", p.port);
  readInt(node, "baud", p.baud);
  readString(node, "host", p.host);
  readInt(node, "tcpPort", p.tcpPort);
  int32_t firmware = p.firmware;
  readInt(node, "firmware", firmware);
  p.firmware = static_cast<FirmwareKind>(std::clamp(firmware, 0, 2));
  readInt(node, "rxBuffer", p.rxBuffer);
  readInt(node, "pollMs", p.pollMs);
  p.pollMs = std::clamp(p.pollMs, 50, 2000);
  if (const Json* travel = jsonGet(node, "travel"); travel && travel->is_array())
    for (size_t i = 0; i < std::min<size_t>(3, travel->size()); ++i) p.travel[i] = numberOr0((*travel)[i]);
  if (const Json* steps = jsonGet(node, "jogSteps"); steps && steps->is_array() && !steps->empty()) {
    p.jogSteps.clear();
    for (const Json& s : *steps) p.jogSteps.push_back(numberOr0(s));
  }
  forEachFloat(p, [&](const char* key, double& field) { readNumber(node, key, field); });
  forEachSwitch(p, [&](const char* key, bool& field) { readBool(node, key, field); });
  readInt(node, "wcs", p.wcs);
  p.wcs = std::clamp(p.wcs, 0, 5);
  if (const Json* startup = jsonGet(node, "startup"); startup && startup->is_array())
    for (const Json& line : *startup) p.startup.push_back(stringOrEmpty(line));
  if (const Json* macros = jsonGet(node, "macros"); macros && macros->is_array()) {
    p.macros.clear();
    for (const Json& m : *macros) p.macros.push_back({jsonString(m, "name"), jsonString(m, "gcode")});
  }
  if (const Json* motion = jsonGet(node, "motion"); motion && motion->is_object())
    for (const auto& [key, value] : motion->items()) {
      int32_t number = 0;
      if (readDecimalInt(key, number)) p.motion.emplace_back(number, stringOrEmpty(value));
    }
  readString(node, "motionSaved", p.motionSaved);
  readString(node, "uid", p.uid);
  readNumber(node, "modified", p.modified);
  return p;
}

Json machineProfileToJson(const MachineProfile& p) {
  Json o = Json::object();
  o["name"] = p.name;
  o["conn"] = static_cast<int>(p.conn);
  o["port"] = p.port;
  o["baud"] = p.baud;
  o["host"] = p.host;
  o["tcpPort"] = p.tcpPort;
  o["firmware"] = static_cast<int>(p.firmware);
  o["rxBuffer"] = p.rxBuffer;
  o["pollMs"] = p.pollMs;
  o["travel"] = Json::array({p.travel[0], p.travel[1], p.travel[2]});
  Json steps = Json::array();
  for (double s : p.jogSteps) steps.push_back(s);
  o["jogSteps"] = std::move(steps);
  forEachFloat(p, [&](const char* key, const double& field) { o[key] = field; });
  forEachSwitch(p, [&](const char* key, const bool& field) { o[key] = field; });
  Json startup = Json::array();
  for (const std::string& line : p.startup) startup.push_back(line);
  o["startup"] = std::move(startup);
  o["wcs"] = p.wcs;
  Json macros = Json::array();
  for (const MachineMacro& m : p.macros) {
    Json mo = Json::object();
    mo["name"] = m.name;
    mo["gcode"] = m.gcode;
    macros.push_back(std::move(mo));
  }
  o["macros"] = std::move(macros);
  Json motion = Json::object();
  for (const auto& [number, text] : p.motion) motion[std::to_string(number)] = text;
  o["motion"] = std::move(motion);
  o["motionSaved"] = p.motionSaved;
  o["uid"] = p.uid;
  o["modified"] = p.modified;
  return o;
}

MachinesFileRead readMachinesFile(const std::string& path) {
  MachinesFileRead out;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    try {
      const Json root = parseJson(readFileBytes(path));
      if (!root.is_array()) out.whole = false;
      for (const Json& element : root.is_array() ? root : Json::array()) {
        if (!element.is_object()) out.whole = false;
        out.machines.push_back(machineProfileFromJson(element));
      }
    } catch (const std::exception&) {
      out.machines.clear();
      out.whole = false;
    }
  }
  if (out.machines.empty()) out.machines.push_back(newMachineProfile("My machine"));
  return out;
}

std::vector<MachineProfile> readMachines(const std::string& path) {
  return readMachinesFile(path).machines;
}

void saveMachines(const std::string& path, const std::vector<MachineProfile>& machines) {
  try {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    Json list = Json::array();
    for (const MachineProfile& p : machines) list.push_back(machineProfileToJson(p));
    writeFileReplacing(path, jsonPrettyText(list) + "\n");
  } catch (const std::exception&) {
    // The list in memory stays; the next save tries again.
  }
}

MachineProfile demoCncProfile() {
  MachineProfile p = newMachineProfile("Demo CNC");
  p.conn = tkDemo;
  p.firmware = fwGrbl;
  p.travel = {800, 760, 100};
  p.resetOnConnect = false;
  return p;
}

MachineProfile demoLaserProfile() {
  MachineProfile p = newMachineProfile("Demo Laser");
  p.conn = tkDemo;
  p.firmware = fwGrbl;
  p.laser = true;
  p.travel = {400, 400, 50};
  p.spindleRpm = 500;
  p.spindleMax = 1000;
  p.resetOnConnect = false;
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
  for (MachineProfile demo : {demoCncProfile(), demoLaserProfile()})
    if (!hasMachineNamed(machines, demo.name)) {
      machines.push_back(std::move(demo));
      ++added;
    }
  return added;
}

bool hasDemoMachines(const std::vector<MachineProfile>& machines) {
  return hasMachineNamed(machines, "Demo CNC") && hasMachineNamed(machines, "Demo Laser");
}

std::vector<double> parseJogSteps(std::string_view text) {
  std::vector<double> steps;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != ';') continue;
    const std::string_view piece = trimSpace(text.substr(start, i - start));
    start = i + 1;
    double value = 0;
    if (piece.empty() || !parseFloat(piece, value) || !std::isfinite(value) || value <= 0) continue;
    if (std::find(steps.begin(), steps.end(), value) == steps.end()) steps.push_back(value);
  }
  if (steps.empty()) return {0.1, 1, 10, 100};
  return steps;
}

std::string safeFileStem(std::string_view name) {
  std::string kept;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
        c == '.' || c == '_')
      kept += c;
  const std::string_view trimmed = trimSpace(kept);
  return trimmed.empty() ? std::string("job") : std::string(trimmed);
}

}  // namespace mirsel
