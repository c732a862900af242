/*
 * Turns stored millimetres and millimetres per minute into the user's units and back, for text and
 * for editable fields. A field function scales the value and its range, lets the toolkit edit a
 * local copy, and writes the stored value only when the toolkit reports an edit. The shorter forms
 * pass the settings' units on to the forms ending in In. The size functions keep fields in
 * proportion: one field, the anchor, gives a factor that the others follow within their ranges.
 */
#include "state/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kInchPerMm = 0.03937007874015748;

// factor is the number of millimetres per minute in one unit. The step is counted in the unit
// itself, so it is not scaled.
struct UnitRow {
  double factor;
  int32_t textDecimals;
  int32_t fieldDecimals;
  double step;
};
// Rows stand in the order of feedUnitsIndex. The last factor is 25.4 x 60 = 1524, an inch per
// second in millimetres per minute.
constexpr UnitRow kUnits[4] = {{1, 0, 0, 50}, {60, 1, 2, 1}, {25.4, 1, 2, 2}, {1524, 2, 2, 0.1}};

const UnitRow& unitRow(FeedUnits u) {
  return kUnits[u <= FeedUnits::inchPerSec ? feedUnitsIndex(u) : 0];
}

// The value the focused field's text reads as while the user edits it.
std::optional<double> typedNumberOf(UiContext& ui, WidgetId id, double current, bool inches) {
  const NumberResult r = editingNumberValue(ui, id, current, inches);
  if (!r.ok) return std::nullopt;
  return r.value;
}

}  // namespace

double toUserUnits(const AppContext& app, double mm) {
  return app.settings.inches ? mm / kMmPerInch : mm;
}

double fromUserUnits(const AppContext& app, double value) {
  return app.settings.inches ? value * kMmPerInch : value;
}

std::string unitSuffix(const AppContext& app) {
  return app.settings.inches ? "in" : "mm";
}

// Inches get at least four decimals even when the caller asks for fewer, since their last digit is
// 25.4 times as coarse.
std::string formatLengthIn(double mm, bool inches, int32_t decimals) {
  if (inches) return formatNumber(mm / kMmPerInch, decimals >= 5 ? decimals : 4) + " in";
  return formatNumber(mm, decimals) + " mm";
}

std::string formatUserLength(const AppContext& app, double mm, int32_t decimals) {
  return formatLengthIn(mm, app.settings.inches, decimals);
}

double speedToUserUnits(const AppContext& app, double mmPerMin) {
  return mmPerMin / unitRow(app.settings.speedUnits).factor;
}

std::string speedNumberText(const AppContext& app, double mmPerMin) {
  return formatNumber(speedToUserUnits(app, mmPerMin), unitRow(app.settings.speedUnits).textDecimals);
}

std::string speedUnitName(const AppContext& app) {
  return feedUnitsName(app.settings.speedUnits);
}

std::string formatSpeed(const AppContext& app, double mmPerMin) {
  return speedNumberText(app, mmPerMin) + " " + speedUnitName(app);
}

// Any value but 1 means millimetres. The speed unit changes only when the length system does, and
// then lands on the per-minute unit: mm per second becomes inches per minute.
void setUnits(AppContext& app, int units) {
  bool inches = units == 1;
  if (inches != app.settings.inches) {
    app.settings.inches = inches;
    FeedUnits& s = app.settings.speedUnits;
    if (inches && (s == FeedUnits::mmPerMin || s == FeedUnits::mmPerSec)) s = FeedUnits::inchPerMin;
    if (!inches && (s == FeedUnits::inchPerMin || s == FeedUnits::inchPerSec)) s = FeedUnits::mmPerMin;
  }
  if (app.document) app.document->job.units = inches ? Units::inches : Units::mm;
}

void syncDocumentUnits(AppContext& app) {
  if (app.document) app.document->job.units = app.settings.inches ? Units::inches : Units::mm;
}

// min, max and step come in millimetres; a step of 50.8 becomes 2 inches. A step of zero or less
// picks the default, 0.125 inch or 1 mm.
LengthFieldLook lengthFieldLook(double min, double max, int32_t decimals, double step, bool inches) {
  double f = inches ? kInchPerMm : 1.0;
  return {f, min * f, max * f, step > 0 ? step * f : (inches ? 0.125 : 1.0),
          inches ? std::max(decimals, 4) : decimals, inches ? "in" : "mm"};
}

RateFieldLook rateFieldLook(FeedUnits units) {
  const UnitRow& row = unitRow(units);
  return {row.factor, row.step, row.fieldDecimals, feedUnitsName(units)};
}

// The label tone is the toolkit's to draw; its number rows take none yet.
bool lengthFieldIn(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                   double labelWidth, int /*tone*/, double step, bool inches) {
  if (!app.ui) return false;
  LengthFieldLook look = lengthFieldLook(min, max, decimals, step, inches);
  double shown = mm * look.factor;
  if (!numberRow(*app.ui, label, shown, look.min, look.max, look.step, look.decimals, look.unit, labelWidth,
                 inches))
    return false;
  // Reached only after an edit, so the rounding of a trip to inches and back does not touch a
  // length the user left alone.
  mm = inches ? shown * kMmPerInch : shown;
  return true;
}

bool lengthField(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                 double labelWidth, int tone, double step) {
  return lengthFieldIn(app, label, mm, min, max, decimals, labelWidth, tone, step, app.settings.inches);
}

bool lengthCellIn(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                  int /*tone*/, bool inches) {
  if (!app.ui) return false;
  LengthFieldLook look = lengthFieldLook(min, max, decimals, 0, inches);
  double shown = mm * look.factor;
  if (!numberField(*app.ui, label, shown, look.min, look.max, look.step, look.decimals, look.unit, 0, inches))
    return false;
  mm = inches ? shown * kMmPerInch : shown;
  return true;
}

bool lengthCell(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                int tone) {
  return lengthCellIn(app, label, mm, min, max, decimals, tone, app.settings.inches);
}

bool speedFieldIn(AppContext& app, const std::string& label, double& mmPerMin, double min, double max,
                  double labelWidth, int /*tone*/, FeedUnits units) {
  if (!app.ui) return false;
  RateFieldLook look = rateFieldLook(units);
  // At 25.4 per unit, 254 mm per minute shows as 10; the limits are divided alike so that value
  // and range share one unit.
  double shown = mmPerMin / look.factor;
  if (!numberRow(*app.ui, label, shown, min / look.factor, max / look.factor, look.step, look.decimals, look.unit,
                 labelWidth))
    return false;
  mmPerMin = shown * look.factor;
  return true;
}

bool speedField(AppContext& app, const std::string& label, double& mmPerMin, double min, double max,
                double labelWidth, int tone) {
  return speedFieldIn(app, label, mmPerMin, min, max, labelWidth, tone, app.settings.speedUnits);
}

// The value is stored in the given unit but edited in the user's speed unit, by way of millimetres
// per minute: 10 at a factor of 60 enters as 600.
bool rateField(AppContext& app, const std::string& label, double& value, FeedUnits unit, double labelWidth, int tone) {
  double mmPerMin = value * unitRow(unit).factor;
  if (!speedField(app, label, mmPerMin, 0, 1000000, labelWidth, tone)) return false;
  value = mmPerMin / unitRow(unit).factor;
  return true;
}

std::optional<double> typedLength(const AppContext& app, const std::string& label, double currentMm) {
  if (!app.ui) return std::nullopt;
  bool inches = app.settings.inches;
  std::optional<double> v = typedNumberOf(*app.ui, widgetId(*app.ui, label), toUserUnits(app, currentMm), inches);
  if (!v) return v;
  return inches ? *v * kMmPerInch : *v;
}

// Each field allows factors from min / base to max / base. Bases 100 and 50 with maxima 150 and
// 100 allow 1.5 and 2, so a factor of 1.8 becomes 1.5.
double factorWithinRanges(const std::vector<SizeField>& fields, double factor) {
  double low = 0, high = std::numeric_limits<double>::infinity();
  for (const SizeField& f : fields) {
    if (f.base <= 1e-9 || !f.value) continue;
    low = std::max(low, f.min / f.base);
    high = std::min(high, f.max / f.base);
  }
  return std::min(std::max(factor, low), high);
}

// Finds the anchor first: a number being typed beats a field marked changed, and with neither the
// earlier anchor stays. Its size over its base is the factor: bases 100 and 50 with 120 in the
// anchor give 1.2, so the second field becomes 60.
void proportionalSizes(AppContext& app, int32_t& anchor, std::vector<SizeField>& fields, bool keep, bool lengths) {
  double r = 0;
  bool typing = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    SizeField& f = fields[i];
    if (f.base <= 1e-9 || !f.value) continue;
    std::optional<double> typed;
    if (app.ui)
      typed = lengths ? typedLength(app, f.label, *f.value)
                      : typedNumberOf(*app.ui, widgetId(*app.ui, f.label), *f.value, false);
    if (typed) {
      // Zero or less gives no factor from the text; the anchor's stored value is used further down
      // instead.
      if (*typed > 0) {
        anchor = int32_t(i);
        r = *typed / f.base;
        typing = true;
      }
      break;
    }
    if (f.changed) anchor = int32_t(i);
  }
  // Tested only now, so that the anchor is kept up to date while proportions are off.
  if (!keep) return;
  if (anchor >= 0 && size_t(anchor) < fields.size() && fields[size_t(anchor)].base > 1e-9 &&
      fields[size_t(anchor)].value && r == 0)
    r = *fields[size_t(anchor)].value / fields[size_t(anchor)].base;
  if (!(r > 0)) return;
  const double asked = r;
  r = factorWithinRanges(fields, r);
  for (size_t i = 0; i < fields.size(); ++i) {
    SizeField& f = fields[i];
    if (f.base <= 1e-9 || !f.value) continue;
    // The anchor keeps what it holds unless the factor had to be limited; text being typed into it
    // is the toolkit's until the edit ends.
    if (int32_t(i) == anchor && (typing || r == asked)) continue;
    const double v = std::min(std::max(f.base * r, f.min), f.max);
    // Rounding differences must not count as changes, or each call could ask for another redraw.
    const double tolerance = std::fabs(v) <= 1 ? 1e-9 : 1e-9 * std::fabs(v);
    if (std::fabs(v - *f.value) > tolerance) {
      *f.value = v;
      app.redrawRequested = true;
    }
  }
}

}  // namespace mirsel
