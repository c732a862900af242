/*
 * Turns the preferences into JSON and back through record tables built from one macro list, then
 * keeps them in a file. Loading starts from defaults, applies the table, then the rules that tie
 * keys together, and finally remembers each section's text. Saving stamps each section with a
 * time, using that same text form, before the whole is written. The step tables snap stored
 * numbers to the choices on offer, so loading and the index lookups share nearestStep.
 */
#include "state/settings.h"

#include <time.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/configfolder.h"
#include "base/fileio.h"
#include "base/jsonrecord.h"
#include "document/document.h"
#include "quotes/quote.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/settingsfile.h"
#include "ui/workspace.h"

namespace mirsel {

namespace {

// The order matches simResolutionLabels, so an index picks the same entry in both; change them
// together.
constexpr int32_t kSimSteps[4] = {768, 1536, 2048, 4096};
constexpr double kUiScales[7] = {0.7, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5};

// The preferences are read leniently: a value of another kind, or an integer past 32 bits, keeps the
// default, so a wrong value in one key does not cost the rest. Floats that are not finite go into
// the tree as text, as they stand in the file.
constexpr JsonRecordRules kSettingsRules{.nonFiniteAsText = true};

// Built at first use, so settingsTable can refer to it whatever the order in which source files
// are initialised.
const JsonRecord<QuoteDefaults>& quoteTable() {
  using R = QuoteDefaults;
  static const JsonRecord<R> table{
      kSettingsRules,
      {jf::custom<R>(
           "rates",
           [](const Json* v, const Json&, R& q) {
             // A missing or non-object value leaves the default rates in place.
             if (v && v->is_object()) q.rates = shopRatesFromJson(*v);
           },
           [](const R& q) { return shopRatesToJson(q.rates); }),
       jf::text("prefix", &R::prefix),
       jf::integer("nextNumber", &R::nextNumber, intRange(1)), jf::text("footer", &R::footer),
       jf::text("invoicePrefix", &R::invoicePrefix), jf::integer("nextInvoice", &R::nextInvoice, intRange(1)),
       jf::named("detail", &R::detail, priceShownAsText, parsePriceShownAs), jf::flag("setupApart", &R::setupApart),
       jf::flag("showDrawings", &R::showDrawings), jf::flag("showRenders", &R::showRenders),
       jf::flag("showToolpaths", &R::showToolpaths), jf::flag("showBreakdown", &R::showBreakdown),
       jf::flag("showSignature", &R::showSignature)}};
  return table;
}

// 0 to 50 mm; NaN fails the first comparison and reads as 0, where a plain clamp would keep it.
double gapRange(double gap) {
  // For example, -3 gives 0, 12 stays 12 and 80 gives 50.
  return gap >= 0 ? std::min(gap, 50.0) : 0.0;
}

const JsonRecord<PathOpt>& pathOptTable() {
  using R = PathOpt;
  static const JsonRecord<R> table{
      kSettingsRules,
      {jf::flag("stayDown", &R::stayDown), jf::flag("lowLifts", &R::lowLifts), jf::flag("areaFirst", &R::areaFirst),
       jf::flag("partsFirst", &R::partsFirst), jf::flag("rapidDown", &R::rapidDown),
       jf::flag("mergeLines", &R::mergeLines), jf::flag("fitArcs", &R::fitArcs),
       jf::number("gap", &R::gap, numberAdjusted(gapRange))}};
  return table;
}

// One field a key of settings_fields.h, by its kind; missing keys keep the default the key has there.
#define MIRSEL_FIELD_B(name) jf::flag(#name, &Settings::name),
#define MIRSEL_FIELD_I(name) jf::integer(#name, &Settings::name),
#define MIRSEL_FIELD_F(name) jf::number(#name, &Settings::name),
#define MIRSEL_FIELD_T(name) jf::text(#name, &Settings::name),
#define MIRSEL_FIELD_L(name) jf::texts(#name, &Settings::name),
#define MIRSEL_FIELD_J(name) jf::object(#name, &Settings::name),
#define MIRSEL_FIELD_U(name) jf::named(#name, &Settings::name, feedUnitsName, parseFeedUnits),
#define MIRSEL_FIELD_Q(name) jf::record(#name, &Settings::name, quoteTable()),
// The gamepad settings have their own JSON functions, so this kind wraps them by hand; a missing
// key keeps the default.
#define MIRSEL_FIELD_G(name)                                                                   \
  jf::custom<Settings>(                                                                        \
      #name, [](const Json* v, const Json&, Settings& r) { if (v) r.name = gamepadSettingsFromJson(v); }, \
      [](const Settings& r) { return gamepadSettingsToJson(r.name); }),
#define MIRSEL_FIELD_P(name) jf::record(#name, &Settings::name, pathOptTable()),
// Pastes the kind letter onto the macro name: an entry of kind B called x becomes jf::flag("x",
// &Settings::x). The member's name is thus also its key in the file, so renaming a member makes
// its stored value read as missing. A new kind needs a macro here and a type macro in settings.h.
#define MIRSEL_FIELD(kind, name, def) MIRSEL_FIELD_##kind(name)

const JsonRecord<Settings>& settingsTable() {
  static const JsonRecord<Settings> table{kSettingsRules, {MIRSEL_SETTINGS_FIELDS(MIRSEL_FIELD)}};
  return table;
}

#undef MIRSEL_FIELD

// Only a strictly smaller distance replaces the best, so a tie keeps the step found first: 1792
// lies 256 from both 1536 and 2048 and gives 1536. NaN loses every comparison and gives the start
// index.
template <size_t N, typename T>
int nearestStep(const T (&steps)[N], double value, int start) {
  int best = start;
  for (int i = 0; i < int(N); ++i)
    if (std::fabs(double(steps[i]) - value) < std::fabs(double(steps[best]) - value)) best = i;
  return best;
}

// The index is also the one handed to sectionSettings, so the order must match its sections. The
// names are keys in sectionTimes as well; a renamed one would lose its stored time.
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

// The table fills what it can, and the lines after it repair single values. They ask the JSON
// itself whether a key was there, since the filled struct no longer tells a default from a stored
// value.
Settings settingsFromJson(const Json& root) {
  Settings s = recordFromJson(settingsTable(), root, defaultSettings());
  // The rules of single keys that need others or that keep values inside their range.
  if (!jsonHas(root, "themeMode"))
    s.themeMode = s.darkTheme ? 1 : 0;
  s.themeMode = std::clamp(s.themeMode, 0, 2);
  // Snaps to a step on offer: 1600 becomes 1536.
  s.simResolution = kSimSteps[nearestSimResolution(s.simResolution)];
  s.uiScale = kUiScales[nearestUiScale(s.uiScale)];
  s.toolDbUnits = std::clamp(s.toolDbUnits, 0, 2);
  s.jobAwake = std::clamp(s.jobAwake, 0, 2);
  if (s.helpPlace != 1) s.helpPlace = 2;
  // Must come before the speed units, whose fallback depends on inches: a file with only
  // "defaultInches" set to true ends up with inches and inches per minute.
  if (!jsonHas(root, "inches")) s.inches = jsonBool(root, "defaultInches", s.inches);
  if (!jsonHas(root, "speedUnits"))
    s.speedUnits = s.inches ? FeedUnits::inchPerMin : FeedUnits::mmPerMin;
  // Read from the JSON and not from the struct, so that a file without the key counts as version 0
  // and has its toolbar migrated.
  if (jsonInt32Or(root, "toolbarVersion", 0) < 1) {
    migrateToolbar(s.toolbar);
    s.toolbarVersion = 1;
  }
  // A key that was present but gave no object becomes an empty one, so the pointer is not null
  // when the file has the key.
  if (jsonHas(root, "sectionTimes") && !s.sectionTimes) s.sectionTimes = std::make_shared<Json>(Json::object());
  return s;
}

Json settingsToJson(const Settings& s) {
  return jsonFromRecord(settingsTable(), s);
}

std::string settingsText(const Settings& s) {
  return jsonPrettyText(settingsToJson(s));
}

int nearestSimResolution(int32_t pixels) {
  return nearestStep(kSimSteps, double(pixels), 0);
}

// An index outside the table is clamped: -1 gives 768 and 9 gives 4096.
int simResolutionStep(int index) {
  return kSimSteps[std::clamp(index, 0, 3)];
}

const std::vector<std::string>& simResolutionLabels() {
  static const std::vector<std::string> labels = {"Low (768)", "Standard (1536)", "High (2048)",
                                                  "Very high (4096)"};
  return labels;
}

// Starts from index 3, the scale 1.0, which is therefore what NaN gives; 1.2 gives 1.25.
int nearestUiScale(double scale) {
  return nearestStep(kUiScales, scale, 3);
}

double uiScaleStep(int index) {
  return kUiScales[std::clamp(index, 0, 6)];
}

// Serialises the settings once and cuts each section's text from that. The text must be made the
// same way as in stampSectionTimes, or unchanged sections would look changed.
void rememberSectionHashes(const Settings& s) {
  Json all = settingsToJson(s);
  for (int i = 0; i < 6; ++i) rememberItem("settings", kSectionIds[i], jsonText(sectionSettings(i, all)));
}

void stampSectionTimes(Settings& s, double now) {
  // A fresh object: copies handed to other threads keep sharing the old one.
  Json times = s.sectionTimes && s.sectionTimes->is_object() ? *s.sectionTimes : Json::object();
  Json all = settingsToJson(s);
  for (int i = 0; i < 6; ++i) {
    // A section without a stored time starts at 0; stampItem gets that time along with the current
    // one, and what it leaves in t is stored.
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

// `what` opens the status sentence in both outcomes, so it should read as its subject, as "The
// preferences" does.
void keepBrokenFile(AppContext& app, const std::string& path, const std::string& what) {
  // Keep what could not be read: the next save would otherwise overwrite it for good.
  std::error_code ec;
  std::filesystem::path broken = path + ".broken";
  // The error code form does not throw, so a failed rename only changes the message. On POSIX
  // systems an earlier .broken file of the same name is replaced.
  std::filesystem::rename(path, broken, ec);
  setStatus(app, ec ? what + " could not be read whole; the file will be replaced at the next save"
                    : what + " could not be read whole; the old file is kept as " + broken.filename().string());
}

// A missing file is no error and leaves the defaults without a message; only a file that throws
// while being read or parsed is set aside.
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
  // Comes last, so the remembered texts are those of the settings really in use, defaults
  // included.
  rememberSectionHashes(app.settings);
}

void saveSettings(AppContext& app) {
  saveSettings(app, wallClockSeconds());
}

void saveSettings(AppContext& app, double now) {
  try {
    std::filesystem::create_directories(configDir());
    // Stamped before the text is made, so the file carries the new times.
    stampSectionTimes(app.settings, now);
    writeFileReplacing(settingsPath(), settingsText(app.settings));
  } catch (const std::exception&) {
    // A failed save leaves the file and the preferences in memory as they were.
  }
}

// safeZ is measured from the top of the stock, or from 0 without a document: a stock top at 12 and
// a safeZ of 5 give 17.
double safeZHeight(const AppContext& app) {
  return (app.document ? jobStockTopZ(app.document->job) : 0.0) + app.safeZ;
}

double homeZHeight(const AppContext& app) {
  return (app.document ? jobStockTopZ(app.document->job) : 0.0) + app.homeZ;
}

}  // namespace mirsel
