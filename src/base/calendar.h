// Month names for printed dates, which spell the month out in English whatever the locale.
#pragma once

#include <string_view>

namespace mirsel {

// The English name of a month, 1 for January; a number outside 1 to 12 is taken as the nearest.
std::string_view monthName(int month);

}  // namespace mirsel
