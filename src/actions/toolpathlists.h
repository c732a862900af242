// The lists of toolpaths that panels, views and commands share (those of the sheet being edited,
// those to save, those of each side), and the cancelling of a nesting run with its provisional
// placement. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "toolpaths/toolpath.h"
#include "vectors/nest.h"

namespace mirsel {

struct AppContext;

// The toolpaths of the active sheet (and, in a double-sided job, of the active side), in order.
std::vector<Toolpath> sheetOperations(AppContext& app);
// What Save Toolpaths writes: the sheet's toolpaths by the form's choice (0 the visible ones,
// 1 the current toolpath alone, 2 all).
std::vector<Toolpath> operationsToSave(AppContext& app);

struct SideToolpaths {
  int32_t side = 0;  // 0 top, 1 bottom
  std::vector<Toolpath> toolpaths;
};
// The active sheet's toolpaths by side: one group in a single-sided job; in a double-sided job the
// other side's group first, then the active side's.
std::vector<SideToolpaths> toolpathsBySide(AppContext& app);

// One part of a nesting run: its objects, and those of the other side of a double-sided job that
// go with it.
struct NestGroup {
  std::vector<DocObject> objects;
  std::vector<DocObject> otherSideObjects;
  std::vector<DocObject> extraObjects;
};
// What a nesting run keeps between frames.
struct NestState {
  bool nestActive = false;
  // Deep copies of the parts' objects as they were when the run began, by object id.
  std::map<int32_t, DocObject> nestSnapshots;
  std::vector<NestGroup> nestGroups;
  bool nestStopRequested = false;
  bool nestCancelRequested = false;
  // The run at the nesting worker, the objects handed to it as parts (the worker's indices refer
  // to them) and the other side's objects that go with them.
  int32_t nestGen = 0;
  std::vector<DocObject> nestParts;
  std::vector<DocObject> nestOtherSide;
  // The groups are complete once the worker's grouping arrived.
  bool nestGroupsBuilt = false;
  // The newest better placement, and the one the run ended with.
  NestResult nestBest;
  NestResult nestFinal;
  // " on the material", or " inside the vector" when the parts were nested inside a closed vector.
  std::string nestNote;
  bool nestInsideVector = false;
  // Ask whether to keep a partial result (the Nesting form does; the demonstration does not).
  bool askWhenSomeDoNotFit = false;
  // The seconds the run may take (0: until stopped) and the UI time it began at, for the Nesting
  // form's countdown; how many nests the worker has tried so far.
  double nestTimeLimit = 0;
  double nestStartTime = 0;
  int32_t nestTries = 0;
};
NestState& nestStateOf(AppContext& app);

// Ends a nesting run with every part where it stood when the run began: the "Nest" step is undone
// when it is the newest; when the user recorded another step since, the parts are put back from
// their snapshots and the undo and redo histories are left as they are.
void cancelNest(AppContext& app);
// Cancels a run under way through the nesting worker (the next poll finishes it), or at once.
void requestNestCancel(AppContext& app);

}  // namespace mirsel
