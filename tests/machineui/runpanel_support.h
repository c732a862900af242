// What the Run panel's tests share: a G-code job of two tools whose change to each pauses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machinejobs/program.h"
#include "tools/tool.h"

namespace mirsel::runpaneltest {

// Two tools, each cutting a short slot; the change to each pauses the job.
inline const char* const kRpTwoToolProgram =
    "G21 G90\n"
    "T1 M6\n"
    "G0 X10 Y10 Z5\n"
    "G1 Z-1 F3000\n"
    "G1 X20\n"
    "G0 Z5\n"
    "T2 M6\n"
    "G0 X30 Y10\n"
    "G1 Z-1 F3000\n"
    "G1 X40\n"
    "G1 Y20\n"
    "G0 Z5\n";

inline Tool rpNumberedTool(const std::string& name, int32_t number) {
  Tool t = newTool(name, ToolKind::endMill, 6);
  t->toolNumber = number;
  return t;
}

// The program prepared as a G-code file's job; with the library's tools, or without, so that both
// numbers are still to be picked.
inline std::shared_ptr<JobProgram> rpTwoToolJob(const std::string& name, bool withTools) {
  PrepareOptions o;
  o.name = name;
  o.withoutComments = true;
  o.pauseAtM6 = true;
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  if (withTools) o.libraryTools = {rpNumberedTool("Mill 1", 1), rpNumberedTool("Mill 2", 2)};
  return std::make_shared<JobProgram>(prepareProgram(kRpTwoToolProgram, o));
}

}  // namespace mirsel::runpaneltest
