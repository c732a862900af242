// Lengths in millimetres and feeds in millimetres per minute, shown and typed in the user's units.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

struct AppContext;

double toUserUnits(const AppContext& app, double mm);
double fromUserUnits(const AppContext& app, double value);
std::string unitSuffix(const AppContext& app);
std::string formatLengthIn(double mm, bool inches, int32_t decimals);
std::string formatUserLength(const AppContext& app, double mm, int32_t decimals);
double speedToUserUnits(const AppContext& app, double mmPerMin);
std::string speedNumberText(const AppContext& app, double mmPerMin);
std::string speedUnitName(const AppContext& app);
std::string formatSpeed(const AppContext& app, double mmPerMin);
// Switches the length system (0 mm, 1 inches), the speed unit with it, and the open job's units.
// Saving the preferences is the caller's.
void setUnits(AppContext& app, int units);
void syncDocumentUnits(AppContext& app);

// Number rows and cells that edit a stored length (mm) or rate (mm/min) in the user's units.
bool lengthField(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                 double labelWidth, int tone, double step);
bool lengthFieldIn(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                   double labelWidth, int tone, double step, bool inches);
bool lengthCell(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                int tone);
bool lengthCellIn(AppContext& app, const std::string& label, double& mm, double min, double max, int32_t decimals,
                  int tone, bool inches);
bool speedField(AppContext& app, const std::string& label, double& mmPerMin, double min, double max,
                double labelWidth, int tone);
bool speedFieldIn(AppContext& app, const std::string& label, double& mmPerMin, double min, double max,
                  double labelWidth, int tone, FeedUnits units);
bool rateField(AppContext& app, const std::string& label, double& value, FeedUnits unit, double labelWidth, int tone);
// The number typed into the length field of that label while it is being edited, in mm.
std::optional<double> typedLength(const AppContext& app, const std::string& label, double currentMm);

// One of a set of size fields kept in proportion.
struct SizeField {
  std::string label;
  double* value = nullptr;
  double base = 0;  // the size the proportions are kept against; 1e-9 or less: not taking part
  bool changed = false;
  // The range the field's own row accepts, in the units of value and base.
  double min = 0;
  double max = std::numeric_limits<double>::infinity();
};
// With proportions kept, every taking part field becomes base x one factor: the one the anchor
// asks for, limited so that no field leaves its range. Where no one factor fits every range, each
// field is held to its own range instead.
void proportionalSizes(AppContext& app, int32_t& anchor, std::vector<SizeField>& fields, bool keep, bool lengths);
// The factor asked for, limited so that base x factor stays within every taking part field's range
// (the upper limits win when the ranges leave no common factor).
double factorWithinRanges(const std::vector<SizeField>& fields, double factor);

// How a field's step, decimals and limits look in inches or millimetres (what the length rows draw).
struct LengthFieldLook {
  double factor, min, max, step;
  int32_t decimals;
  std::string unit;
};
LengthFieldLook lengthFieldLook(double min, double max, int32_t decimals, double step, bool inches);
struct RateFieldLook {
  double factor, step;
  int32_t decimals;
  std::string unit;
};
RateFieldLook rateFieldLook(FeedUnits units);

}  // namespace mirsel
