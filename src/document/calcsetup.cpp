/*
 * Fills an OpSetup from the machine values and the document's stock, with Z zero at the material's
 * top: stock 18 thick has its bottom at -18.
 */
#include "document/calcsetup.h"

namespace mirsel {

OpSetup calcParams(const DocumentData& doc, const MachineValues& machine, const PathOpt& pathOpt) {
  OpSetup s;
  s.safeZ = machine.safeZ;
  s.homeX = machine.homeX;
  s.homeY = machine.homeY;
  s.homeZ = machine.homeZ;
  s.materialTop = 0;
  s.materialBottom = -doc.job.thickness;
  s.tolerance = 0.01;
  s.pathOpt = pathOpt;
  s.bounds = stockRect(doc.job);
  s.hasModel = false;
  s.insideModel = nullptr;
  return s;
}

}  // namespace mirsel
