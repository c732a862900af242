// The job-wide values of a calculation, taken from the project's machine values, the document's
// stock and the user's toolpath-move preferences.
#pragma once

#include "document/document.h"
#include "toolpaths/opparams.h"

namespace mirsel {

// The project's machine values that every toolpath starts from.
struct MachineValues {
  double safeZ = 5;
  double homeX = 0, homeY = 0, homeZ = 20;
};

// No model test is attached; a calculation with a 3D model adds it with attachModel.
OpSetup calcParams(const DocumentData& doc, const MachineValues& machine, const PathOpt& pathOpt);

}  // namespace mirsel
