// Field readers shared by the JSON readers of the operation parameter records (here and in the
// operations module): enumerations and flags clamped into their range, counts of at least one,
// angles wrapped into a turn. Included by .cpp files only: it pulls in the full JSON tree.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/jsontree.h"
#include "geometry/vec.h"

namespace mirsel {

// An enumeration (or flag byte) stored as an integer, clamped to 0 .. hi; missing reads as def.
template <typename E>
E clampedEnum(const Json& node, std::string_view key, int32_t hi, int32_t def = 0) {
  return static_cast<E>(std::clamp(jsonInt(node, key, def), 0, hi));
}
template <typename E>
  requires std::is_enum_v<E>
E clampedEnum(const Json& node, std::string_view key, int32_t hi, E def) {
  return clampedEnum<E>(node, key, hi, static_cast<int32_t>(def));
}

inline uint8_t clampedByte(const Json& node, std::string_view key, int32_t hi, int32_t def = 0) {
  return clampedEnum<uint8_t>(node, key, hi, def);
}

// A count field: anything below 1 counts as one.
inline int32_t atLeastOne(const Json& node, std::string_view key, int32_t def = 1) {
  return std::max(1, jsonInt(node, key, def));
}

// Degrees wrapped into [0, 360); a value that is not finite reads as 0, and so does -0.
inline double wrapDegrees(double a) {
  if (!std::isfinite(a)) return 0;
  const double r = normDegrees(a);
  return r == 0 ? 0.0 : r;
}

}  // namespace mirsel
