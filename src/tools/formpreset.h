// The preset half-sections the Form Tool Designer offers, by the number of the "Cutter" choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// "T-slot cutter", "Keyhole cutter", "Dovetail", "Undercut cove (barrel)", "Half-round edge
// (bullnose)", "Round-over" for 0 to 5; "" for any other kind.
std::string formPresetName(int32_t kind);
// The normalised section of the preset: second is the blade thickness, cutting height, groove
// diameter or rounding radius; angleDeg shapes only the dovetail. A kind outside 0 to 5 is drawn as
// a T-slot cutter.
std::vector<Vec2> formPresetProfile(int32_t kind, double diameter, double second, double neckDiameter,
                                    double angleDeg);

}  // namespace mirsel
