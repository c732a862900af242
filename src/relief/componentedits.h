// Edits of the component tree that the component commands and mouse tools apply: cropping to the
// mask, merging, baking the visible model, grouping and ungrouping, reordering, visibility, raising
// heights and uniform scaling; and the remembered settings of the Component from Image tool. Each is
// a plain procedure over the model; the caller takes the undo snapshot and reports the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

// Trims the field to the cells whose mask byte is non-zero; nothing without a one-byte-a-cell mask.
// The surface does not change, so the relief is not marked dirty.
void cropComponentToMask(Component& c);
// The listed top-level components baked into one "baked" component with a new id, put where the
// first of them stood; every listed id leaves the tree. None when nothing listed has a field.
ComponentPtr mergeComponents(Relief& relief, const std::vector<int32_t>& ids, const std::string& name);
// The composite as one new "baked" component (appended), masked where shown components cover it;
// the components it was made from are hidden.
ComponentPtr componentFromVisibleModel(Relief& relief, const std::string& name);
// None for fewer than two top-level members.
ComponentPtr groupComponents(Relief& relief, const std::vector<int32_t>& ids, const std::string& name);
// The children's ids in order; empty when groupId is not a top-level group.
std::vector<int32_t> ungroupComponents(Relief& relief, int32_t groupId);
bool moveInList(std::vector<ComponentPtr>& list, int32_t id, int32_t index);
bool moveComponent(Relief& relief, int32_t id, int32_t index);
// Shows or hides a component; the groups above a nested one keep their other children's heights.
void setComponentVisible(Relief& relief, const ComponentPtr& c, bool visible);
// Raises the surface by dz mm (mask weights apply), keeping a matching source link recognised.
void raiseComponent(Component& c, double dz);
SourceRefPtr rehashSourceRef(const Component& c, const SourceRef& ref, double z, double base);
void scaleComponentUniform(Component& c, double s);

struct ImageToolSettings {
  double height = 0;  // mm of full white
  double baseHeight = 0;
  bool invert = false;
  double blurRadius = 0;  // mm
  bool alphaCutout = false;
};
// height 3, baseHeight 0, invert false, blurRadius 0, alphaCutout true.
void initImageSettings(ImageToolSettings& settings);

}  // namespace mirsel
