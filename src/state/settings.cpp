#include "state/settings.h"

#include <time.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/configfolder.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "state/settingsfile.h"
#include "ui/workspace.h"

namespace mirsel {

namespace {

constexpr int32_t kSimSteps[4] = {768, 1536, 2048, 4096};
constexpr double kUiScales[7] = {0.7, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5};
const char* const kQuoteDetails[2] = {"One price for the parts", "Material, machining and labour"};

// ---- reading by kind: a value of another kind keeps the default ----

void readValue(const Json& root, const char* key, bool& out) {
  if (const Json* v = jsonGet(root, key); v && v->is_boolean()) out = v->get<bool>();
}

// An integer outside 32 bits keeps the default too: a wrong value in one key must not cost the rest.
void readValue(const Json& root, const char* key, int32_t& out) { out = jsonInt32Or(root, key, out); }

void readValue(const Json& root, const char* key, double& out) {
  if (const Json* v = jsonGet(root, key); v && v->is_number()) out = v->get<double>();
}

void readValue(const Json& root, const char* key, std::string& out) {
  if (const Json* v = jsonGet(root, key); v && v->is_string()) out = v->get<std::string>();
}

void readValue(const Json& root, const char* key, std::vector<std::string>& out) {
  const Json* v = jsonGet(root, key);
  out.clear();
  if (!v || !v->is_array()) return;
  for (const Json& e : *v) out.push_back(e.is_string() ? e.get<std::string>() : std::string());
}

// Taken when it is an object, else absent.
void readValue(const Json& root, const char* key, JsonPtr& out) {
  if (const Json* v = jsonGet(root, key); v && v->is_object()) out = std::make_shared<Json>(*v);
}

void readValue(const Json& root, const char* key, FeedUnits& out) {
  if (const Json* v = jsonGet(root, key); v && v->is_string()) out = parseFeedUnits(v->get<std::string>());
}

QuoteDefaults quoteFromJson(const Json* q) {
  QuoteDefaults d = defaultQuoteDefaults();
  if (!q) return d;
  readValue(*q, "rates", d.rates);
  readValue(*q, "prefix", d.prefix);
  readValue(*q, "nextNumber", d.nextNumber);
  readValue(*q, "footer", d.footer);
  readValue(*q, "invoicePrefix", d.invoicePrefix);
  readValue(*q, "nextInvoice", d.nextInvoice);
  std::string detail;
  readValue(*q, "detail", detail);
  for (uint8_t i = 0; i < 2; ++i)
    if (detail == kQuoteDetails[i]) d.detail = i;
  readValue(*q, "setupApart", d.setupApart);
  readValue(*q, "showDrawings", d.showDrawings);
  readValue(*q, "showRenders", d.showRenders);
  readValue(*q, "showToolpaths", d.showToolpaths);
  readValue(*q, "showBreakdown", d.showBreakdown);
  readValue(*q, "showSignature", d.showSignature);
  d.nextNumber = std::max(d.nextNumber, 1);
  d.nextInvoice = std::max(d.nextInvoice, 1);
  return d;
}

PathOpt pathOptFromJson(const Json* p) {
  PathOpt o = defaultPathOpt();
  if (!p || !p->is_object()) return o;
  readValue(*p, "stayDown", o.stayDown);
  readValue(*p, "lowLifts", o.lowLifts);
  readValue(*p, "areaFirst", o.areaFirst);
  readValue(*p, "partsFirst", o.partsFirst);
  readValue(*p, "rapidDown", o.rapidDown);
  readValue(*p, "mergeLines", o.mergeLines);
  readValue(*p, "fitArcs", o.fitArcs);
  readValue(*p, "gap", o.gap);
  // NaN fails both comparisons and would pass a plain clamp unchanged.
  o.gap = o.gap >= 0 ? std::min(o.gap, 50.0) : 0.0;
  return o;
}

#define MIRSEL_READ_B(name) readValue(root, #name, s.name);
#define MIRSEL_READ_I(name) readValue(root, #name, s.name);
#define MIRSEL_READ_F(name) readValue(root, #name, s.name);
#define MIRSEL_READ_T(name) readValue(root, #name, s.name);
#define MIRSEL_READ_L(name) readValue(root, #name, s.name);
#define MIRSEL_READ_J(name) readValue(root, #name, s.name);
#define MIRSEL_READ_U(name) readValue(root, #name, s.name);
#define MIRSEL_READ_Q(name) s.name = quoteFromJson(jsonGet(root, #name));
#define MIRSEL_READ_G(name) readValue(root, #name, s.name);
#define MIRSEL_READ_P(name) s.name = pathOptFromJson(jsonGet(root, #name));
#define MIRSEL_READ(kind, name, def) MIRSEL_READ_##kind(name)

// ---- writing ----

Json floatValue(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

Json listValue(const std::vector<std::string>& l) {
  Json a = Json::array();
  for (const std::string& t : l) a.push_back(t);
  return a;
}

Json objectValue(const JsonPtr& p) {
  return p && p->is_object() ? *p : Json::object();
}

Json quoteToJson(const QuoteDefaults& q) {
  Json o = Json::object();
  o["rates"] = objectValue(q.rates);
  o["prefix"] = q.prefix;
  o["nextNumber"] = q.nextNumber;
  o["footer"] = q.footer;
  o["invoicePrefix"] = q.invoicePrefix;
  o["nextInvoice"] = q.nextInvoice;
  o["detail"] = kQuoteDetails[q.detail < 2 ? q.detail : 0];
  o["setupApart"] = q.setupApart;
  o["showDrawings"] = q.showDrawings;
  o["showRenders"] = q.showRenders;
  o["showToolpaths"] = q.showToolpaths;
  o["showBreakdown"] = q.showBreakdown;
  o["showSignature"] = q.showSignature;
  return o;
}

Json pathOptToJson(const PathOpt& p) {
  Json o = Json::object();
  o["stayDown"] = p.stayDown;
  o["lowLifts"] = p.lowLifts;
  o["areaFirst"] = p.areaFirst;
  o["partsFirst"] = p.partsFirst;
  o["rapidDown"] = p.rapidDown;
  o["mergeLines"] = p.mergeLines;
  o["fitArcs"] = p.fitArcs;
  o["gap"] = floatValue(p.gap);
  return o;
}

#define MIRSEL_WRITE_B(name) o[#name] = s.name;
#define MIRSEL_WRITE_I(name) o[#name] = s.name;
#define MIRSEL_WRITE_F(name) o[#name] = floatValue(s.name);
#define MIRSEL_WRITE_T(name) o[#name] = s.name;
#define MIRSEL_WRITE_L(name) o[#name] = listValue(s.name);
#define MIRSEL_WRITE_J(name) o[#name] = objectValue(s.name);
#define MIRSEL_WRITE_U(name) o[#name] = feedUnitsName(s.name);
#define MIRSEL_WRITE_Q(name) o[#name] = quoteToJson(s.name);
#define MIRSEL_WRITE_G(name) o[#name] = objectValue(s.name);
#define MIRSEL_WRITE_P(name) o[#name] = pathOptToJson(s.name);
#define MIRSEL_WRITE(kind, name, def) MIRSEL_WRITE_##kind(name)

template <size_t N, typename T>
int nearestStep(const T (&steps)[N], double value, int start) {
  int best = start;
  for (int i = 0; i < int(N); ++i)
    if (std::fabs(double(steps[i]) - value) < std::fabs(double(steps[best]) - value)) best = i;
  return best;
}

const char* const kSectionIds[6] = {"preferences", "layout", "sheets", "machines", "posts", "tools"};

}  // namespace

QuoteDefaults defaultQuoteDefaults() {
  return QuoteDefaults{};
}

std::string configDir() {
  return configFolderPath();
}

std::string settingsPath() {
  return (std::filesystem::path(configDir()) / "settings.json").string();
}

Settings defaultSettings() {
  return Settings{};
}

Settings settingsFromJson(const Json& root) {
  Settings s = defaultSettings();
  MIRSEL_SETTINGS_FIELDS(MIRSEL_READ)
  // The rules of single keys that need others or that keep values inside their range.
  if (!jsonHas(root, "themeMode"))
    s.themeMode = s.darkTheme ? 1 : 0;
  s.themeMode = std::clamp(s.themeMode, 0, 2);
  s.simResolution = kSimSteps[nearestSimResolution(s.simResolution)];
  s.uiScale = kUiScales[nearestUiScale(s.uiScale)];
  s.toolDbUnits = std::clamp(s.toolDbUnits, 0, 2);
  s.jobAwake = std::clamp(s.jobAwake, 0, 2);
  if (s.helpPlace != 1) s.helpPlace = 2;
  if (!jsonHas(root, "inches")) {
    readValue(root, "defaultInches", s.inches);
  }
  if (!jsonHas(root, "speedUnits"))
    s.speedUnits = s.inches ? fuInchPerMin : fuMmPerMin;
  int32_t toolbarVersion = 0;
  readValue(root, "toolbarVersion", toolbarVersion);
  if (toolbarVersion < 1) {
    migrateToolbar(s.toolbar);
    s.toolbarVersion = 1;
  }
  if (jsonHas(root, "sectionTimes") && !s.sectionTimes) s.sectionTimes = std::make_shared<Json>(Json::object());
  return s;
}

Json settingsToJson(const Settings& s) {
  Json o = Json::object();
  MIRSEL_SETTINGS_FIELDS(MIRSEL_WRITE)
  return o;
}

std::string settingsText(const Settings& s) {
  return jsonPrettyText(settingsToJson(s));
}

int nearestSimResolution(int32_t pixels) {
  return nearestStep(kSimSteps, double(pixels), 0);
}

int simResolutionStep(int index) {
  return kSimSteps[std::clamp(index, 0, 3)];
}

const std::vector<std::string>& simResolutionLabels() {
  static const std::vector<std::string> labels = {"Low (768)", "Standard (1536)", "High (2048)",
                                                  "Very high (4096)"};
  return labels;
}

int nearestUiScale(double scale) {
  return nearestStep(kUiScales, scale, 3);
}

double uiScaleStep(int index) {
  return kUiScales[std::clamp(index, 0, 6)];
}

void rememberSectionHashes(const Settings& s) {
  Json all = settingsToJson(s);
  for (int i = 0; i < 6; ++i) rememberItem("settings", kSectionIds[i], jsonText(sectionSettings(i, all)));
}

void stampSectionTimes(Settings& s, double now) {
  // A fresh object: copies handed to other threads keep sharing the old one.
  Json times = s.sectionTimes && s.sectionTimes->is_object() ? *s.sectionTimes : Json::object();
  Json all = settingsToJson(s);
  for (int i = 0; i < 6; ++i) {
    double t = jsonNumber(times, kSectionIds[i], 0);
    stampItem("settings", kSectionIds[i], jsonText(sectionSettings(i, all)), t, now);
    times[kSectionIds[i]] = t;
  }
  s.sectionTimes = std::make_shared<Json>(std::move(times));
}

double wallClockSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void keepBrokenFile(AppContext& app, const std::string& path, const std::string& what) {
  // Keep what could not be read: the next save would otherwise overwrite it for good.
  std::error_code ec;
  std::filesystem::path broken = path + ".broken";
  std::filesystem::rename(path, broken, ec);
  setStatus(app, ec ? what + " could not be read whole; the file will be replaced at the next save"
                    : what + " could not be read whole; the old file is kept as " + broken.filename().string());
}

void loadSettings(AppContext& app) {
  app.settings = defaultSettings();
  std::string path = settingsPath();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    try {
      app.settings = settingsFromJson(parseJson(readFileBytes(path)));
    } catch (const std::exception&) {
      app.settings = defaultSettings();
      keepBrokenFile(app, path, "The preferences");
    }
  }
  rememberSectionHashes(app.settings);
}

void saveSettings(AppContext& app) {
  saveSettings(app, wallClockSeconds());
}

void saveSettings(AppContext& app, double now) {
  try {
    std::filesystem::create_directories(configDir());
    stampSectionTimes(app.settings, now);
    writeFileReplacing(settingsPath(), settingsText(app.settings));
  } catch (const std::exception&) {
    // A failed save leaves the file and the preferences in memory as they were.
  }
}

double safeZHeight(const AppContext& app) {
  return (app.document ? jobStockTopZ(app.document->job) : 0.0) + app.safeZ;
}

double homeZHeight(const AppContext& app) {
  return (app.document ? jobStockTopZ(app.document->job) : 0.0) + app.homeZ;
}

}  // namespace mirsel
