// The Machine panel's Jog, Spindle (or Laser) and Overrides sections. They choose values and lay
// out widgets; every move and command goes through the machine jobs' operations. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;

// The Jog section: step, continuous box and pad, the jog feeds and the keyboard jogging box.
void drawJogSection(AppContext& app);
// The step row, the continuous box and the jog pad under an identity prefix ("mc", "run").
void drawJogControls(AppContext& app, const std::string& prefix);

// The Spindle & Coolant section, or the Laser section for a laser profile.
void drawSpindleSection(AppContext& app);
// "  On: spindle CW, flood, mist" for the accessory letters of a status report; empty for none.
std::string accessoryStateText(const std::string& accessories);

// The Overrides section: feed, spindle and rapid overrides, hold, resume and spindle stop.
void drawOverridesSection(AppContext& app);
// A bold label with the name (and the percentage when the controller reported one), then five
// buttons "-10", "-1", "100%", "+1", "+10" sending those bytes.
void overrideRow(AppContext& app, const std::string& name, int32_t percent, bool reported,
                 const std::array<uint8_t, 5>& bytes);

}  // namespace mirsel
