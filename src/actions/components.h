// The 3D components of the current job side as the commands see them: the selection by id, Select
// All, the top-level components of a selection, the twin of a component on the other side of a
// double-sided job (same non-zero part number) and the model tabs that hold a part. Whatever a
// command does to components it passes on to their twins and tabs here, through one vocabulary
// of transform keys: "rotcw", "rotccw", "rotate", "scale", "height", "mirrorx", "mirrory",
// "mirrorxy", "delete", and any other key (the commands pass "") for a move. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// Picks a component (0 none): alone, or with extend added to the selection; extending with the
// active one takes it out again.
void selectComponent(AppContext& app, int32_t id, bool extend);
// Every vector object, and the pickable top-level components where the view shows them.
void selectAll(AppContext& app);
// The listed components of the current model that have a grid, each once, leaving out those whose
// ancestor is listed too.
std::vector<ComponentPtr> topSelectedComponents(AppContext& app, const std::vector<int32_t>& ids);

struct TwinPair {
  ReliefPtr relief;  // the other side's model
  ComponentPtr twin;
};
// The twin on the other side of a double-sided job; both empty when there is none.
TwinPair otherSideTwin(AppContext& app, const ComponentPtr& component);
bool hasOtherSideTwin(AppContext& app, const std::vector<int32_t>& ids);
// A new copy of a component gets its own twin when the component has one: a copy of that twin
// (fresh ids) at the top level of the other side's model, both sharing a fresh part number, the
// twin placed at the copy's mirrored place. Without a twin the copy's part number is cleared.
void cloneOtherSideTwin(AppContext& app, const ComponentPtr& component, const ComponentPtr& copy);
// Copies every model tab of the first component's part to the second's, shifted by (dx, dy) as
// seen on the current side (tabs are kept in top-side coordinates); nothing unless both have part
// numbers and they differ.
void copyPartTabs(AppContext& app, const Component& from, const Component& to, double dx, double dy);
// Puts the twin at the mirrored place of the component, base to base through the material, with
// its visibility.
void syncTwin(AppContext& app, const ComponentPtr& component);
// Gives the twins of the components (and of their descendants) the change the key names: turns and
// mirrors as seen from the other side, then puts each back at its mirrored place.
void transformOtherSideTwins(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double angle,
                             double factorX, double factorY);

// The non-zero part numbers of the components and their descendants, each once, in order.
std::vector<int32_t> partIdsOf(AppContext& app, const std::vector<int32_t>& ids);
// Whether a model tab holds one of those parts (then the command needs a document step).
bool componentsLinked(AppContext& app, const std::vector<int32_t>& ids);

struct PartComponent {
  int32_t side = 0;
  ComponentPtr component;
};
// The first component with the part and a grid, the top side searched before the bottom side.
PartComponent findPartComponent(AppContext& app, int32_t part);
// The outline of the part's raised cells in top-side job coordinates (part 0: the whole model's).
// One process-wide entry remembers the last part's outline while its grid and placement stay.
Polygons partOutline(AppContext& app, int32_t part);
// How many times partOutline traced a grid since the program started.
int64_t partOutlineTraces();
// Moves the tab onto its part's outline, facing out, when the outline lies within its reach.
void snapTabToPart(AppContext& app, ModelTab& tab);
// Gives the model tabs of the components' parts the change the key names (about the centre, or the
// offset for a move), or removes them for "delete".
void transformLinkedVectors(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double angle,
                            double factorX, double factorY, double centreX, double centreY, double offsetX,
                            double offsetY);

}  // namespace mirsel
