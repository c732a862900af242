// The undoable transforms of 3D components: a keyed transform (quarter turns, a rotation, mirrors, a
// uniform scale), a scale by separate factors about a pivot, a scale of heights and a new base
// height. Each keeps the components' twins on the other side of a double-sided job and their linked
// model tabs in step, and ends by marking the model changed and the document modified.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// Keys: "rotcw", "rotccw", "rotate" (value degrees, counter-clockwise), "mirrorx", "mirrory",
// "scale" (value); any other key leaves the fields alone.
void transformComponents(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double value,
                         bool withUndo);
// The pivot in world millimetres; each component's lower-left corner is scaled about it.
void scaleComponents(AppContext& app, const std::vector<int32_t>& ids, double sx, double sy, double pivotX,
                     double pivotY, const std::string& label, bool withUndo);
void scaleComponentHeights(AppContext& app, const std::vector<int32_t>& ids, double factor, const std::string& label,
                           bool withUndo, bool keepTop, bool twinsToo);
// Pushes no undo step: its callers do.
void setComponentBase(AppContext& app, const ComponentPtr& component, double base);

// How far a component reaches above its base in mm, its children and its twin on the other side
// included; 0 for none.
double componentReach(AppContext& app, const ComponentPtr& component);
// The top-level members of ids (those whose ancestors are not listed) that exist.
std::vector<ComponentPtr> topComponentsOf(const Relief& relief, const std::vector<int32_t>& ids);

}  // namespace mirsel
