#include "base/jsonrecord.h"

#include "base/errors.h"

namespace mirsel {

int32_t jsonFieldInt(const Json& v, std::string_view key, int32_t def, bool raise) {
  if (!raise) return jsonAsInt32Or(v, def);
  try {
    return jsonAsInt(v, def);
  } catch (const OverflowError&) {
    throw OverflowError("the value of \"" + std::string(key) + "\" does not fit in 32 bits");
  }
}

double applyNumberRule(double v, const JsonNumberRule& rule) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The comparison form: NaN fails it and takes the lower bound, where std::max would keep it.
  if (rule.lo > -inf || rule.hi < inf) v = v > rule.lo ? (v > rule.hi ? rule.hi : v) : rule.lo;
  return rule.adjust ? rule.adjust(v) : v;
}

Json jsonNumberValue(double v, const JsonRecordRules& rules) {
  if (rules.nonFiniteAsText && !std::isfinite(v)) return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
  return v;
}

}  // namespace mirsel
