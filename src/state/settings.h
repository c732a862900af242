// The user's preferences ("settings.json" in the configuration folder) and the small step tables
// that go with them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "machine/gamepad.h"
#include "quotes/quote.h"
#include "quotes/shoprates.h"
#include "tools/tool.h"
#include "toolpaths/pathopt.h"

namespace mirsel {

struct AppContext;

// What a new quote starts with: the shop's own rates, the numbering and the page choices.
struct QuoteDefaults {
  ShopRates rates;
  std::string prefix = "Q-";
  int32_t nextNumber = 1;
  std::string invoicePrefix = "INV-";
  int32_t nextInvoice = 1;
  PriceShownAs detail = PriceShownAs::onePrice;
  bool setupApart = true;
  bool showDrawings = true;
  bool showRenders = true;
  bool showToolpaths = false;
  bool showBreakdown = false;
  bool showSignature = true;
  std::string footer;
};

QuoteDefaults defaultQuoteDefaults();

#include "state/settings_fields.h"

#define MIRSEL_SETTINGS_TYPE_B bool
#define MIRSEL_SETTINGS_TYPE_I int32_t
#define MIRSEL_SETTINGS_TYPE_F double
#define MIRSEL_SETTINGS_TYPE_T std::string
#define MIRSEL_SETTINGS_TYPE_L std::vector<std::string>
#define MIRSEL_SETTINGS_TYPE_J JsonPtr
#define MIRSEL_SETTINGS_TYPE_U FeedUnits
#define MIRSEL_SETTINGS_TYPE_Q QuoteDefaults
#define MIRSEL_SETTINGS_TYPE_G GamepadSettings
#define MIRSEL_SETTINGS_TYPE_P PathOpt
#define MIRSEL_SETTINGS_MEMBER(kind, name, def) MIRSEL_SETTINGS_TYPE_##kind name{def};

// The preferences: a plain value; copies share `lastForms`, `sectionTimes` and the carried JSON
// objects, which are replaced, never changed in place.
struct Settings {
  MIRSEL_SETTINGS_FIELDS(MIRSEL_SETTINGS_MEMBER)
};

#undef MIRSEL_SETTINGS_MEMBER

inline constexpr int kSettingsKeyCount = 99;

// The configuration folder; computing it creates nothing.
std::string configDir();
std::string settingsPath();

Settings defaultSettings();
Settings settingsFromJson(const Json& root);
Json settingsToJson(const Settings& s);
// The text written to settings.json.
std::string settingsText(const Settings& s);

// Fills the context's settings at start-up. A file that exists but cannot be read is kept aside as
// "settings.json.broken" (one status message) before the defaults take over.
void loadSettings(AppContext& app);
// A file that was not read whole is renamed to NAME.broken, so that no save can overwrite it, and
// the status line says so once.
void keepBrokenFile(AppContext& app, const std::string& path, const std::string& what);
// Stamps the section times and writes settings.json; failures leave the file as it was and are silent.
void saveSettings(AppContext& app);
void saveSettings(AppContext& app, double now);

void stampSectionTimes(Settings& s, double now);
void rememberSectionHashes(const Settings& s);

int nearestSimResolution(int32_t pixels);
const std::vector<std::string>& simResolutionLabels();
int simResolutionStep(int index);
int nearestUiScale(double scale);
double uiScaleStep(int index);

double safeZHeight(const AppContext& app);
double homeZHeight(const AppContext& app);

inline Settings copySettings(const Settings& s) {
  return s;
}

// Seconds since the Unix epoch, with fractions.
double wallClockSeconds();

}  // namespace mirsel
