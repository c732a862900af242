// What a press grabs of the Profile and Laser Cut forms' items on the 2D view: a lead's in or out
// point, a lead's drawn path, a manual tab. Window pixels in; a negative radius takes the default.
#pragma once
#include <cstdint>

#include "views/handles2d.h"

namespace mirsel {

struct AppContext;

// The lead point nearest (px, py) within radius (default 8 px, 22 after a touch); an in point wins
// a tie with an out point, a later lead a tie with an earlier one. A lead that cannot be placed is
// never hit.
LeadHit leadHandleAt(AppContext& app, double px, double py, double radius);
// The lead whose point is under (px, py) or, failing that, whose lead-in, lead-out or overlap passes
// nearest within radius (default 6 px, 16 after a touch), an earlier lead keeping a tie; -1 none.
int32_t leadAt(AppContext& app, double px, double py, double radius);
// The manual tab nearest (px, py) within radius (default 8 px, 22 after a touch), a later tab
// winning a tie; tabs whose vector is gone are never hit; -1 none.
int32_t tabAt(AppContext& app, double px, double py, double radius);

}  // namespace mirsel
