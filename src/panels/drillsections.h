// The toolpath editor's sections for the cuts made at the centre of each selected vector: Drilling
// with its pecks, retract gap and dwell, and Thread Milling, whose size comes from the table of
// standard threads, from the numbers typed or from the vectors themselves. The Thread Milling rows
// edit the context's thread form, which the stored operation copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct ThreadMillParams;

// tool: the form's main tool as the frame read it.
void drillSection(AppContext& app, const Tool& tool);
void threadMillSection(AppContext& app, const Tool& tool);

// "  Bottom up, anticlockwise (G3)" and its seven siblings.
std::string threadDirectionLine(const ThreadMillParams& p);
// "Custom", then the names of the standard sizes.
std::vector<std::string> threadSizeItems();
// The entry of those the "Thread size" row shows: "Custom" (0) while the vectors give the size or
// no standard size matches, else the first size of the diameter and pitch.
int32_t threadSizeShown(const ThreadMillParams& p);

}  // namespace mirsel
