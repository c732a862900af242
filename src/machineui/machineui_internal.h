// What the machine screens' own files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/color.h"
#include "ui/context.h"

namespace mirsel {

// A colour given as 0xRRGGBB.
Color machineRgb(uint32_t rgb, float alpha = 1);

// A drop-down list filling the next cell, reported to automation under its identity and under the
// text it shows.
bool machineCombo(UiContext& ui, const std::string& identity, int32_t& index, const std::vector<std::string>& items,
                  bool disabled);

struct AppContext;
// The error answer to a command given from a button at `place` ("status", "spindle", "probe",
// "macros"), shown there as a warning; nothing when there is none.
void buttonErrorNotice(AppContext& app, const std::string& place);

}  // namespace mirsel
