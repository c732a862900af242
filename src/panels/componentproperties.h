// Commands on one component from the component tree and the placement panel: show or hide it,
// delete it, rename it, give it a typed size or position; and the three buttons that put the whole
// model at the top, in the middle or at the bottom of the material. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

enum class ModelPlaceMode : int32_t { atBottom = 0, centre = 1, atTop = 2 };

// "Component visibility"; the twins on the other side are shown only where the component and every
// group above it are.
void setComponentVisibility(AppContext& app, const ComponentPtr& component, bool visible);
// "Delete component"; its twins and the model tabs of its part go with it.
void deleteComponent(AppContext& app, int32_t id);
// "Rename component <id>": renames typed within a second of each other make one step.
void renameComponent(AppContext& app, const ComponentPtr& component, const std::string& name);
// The placement panel's size fields (0 or less leaves that size alone); false when nothing changed.
bool setComponentSize(AppContext& app, const ComponentPtr& component, double width, double depth, double height,
                      bool keepProportions, bool heightJoins);
// The placement panel's position: the field's lower-left corner onto (x, y), in whole cells.
bool moveComponentTo(AppContext& app, const ComponentPtr& component, double x, double y);
// How deep the model goes below the material top; 0 without a model or with free placement.
double modelDepth(AppContext& app);
// Moves the sheet's model plane so that the model's top lies gap below the material top.
void setModelTopGap(AppContext& app, double gap);
// "Place model in material": offset below the top (at top), above the bottom (at bottom), or the
// model centred in the material.
void placeModelInMaterial(AppContext& app, ModelPlaceMode mode, double offset);

}  // namespace mirsel
