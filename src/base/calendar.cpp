/*
 * Looks the name up in a constant table of literals, so the returned view stays valid for the
 * whole run.
 */
#include "base/calendar.h"

#include <algorithm>

namespace mirsel {

std::string_view monthName(int month) {
  static constexpr std::string_view kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
  return kNames[std::clamp(month, 1, 12) - 1];
}

}  // namespace mirsel
