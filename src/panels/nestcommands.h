// The drawing commands that keep toolpaths out of areas and arrange parts: closed vectors made
// avoid areas, a nest of the selected parts on the material or inside a closed vector handed to the
// nesting worker, and the stop of a running nest. The frame's collection places what the worker
// finds. Main thread only.
#pragma once

#include <cstdint>

#include "document/document.h"
#include "vectors/nest.h"

namespace mirsel {

struct AppContext;

// True when the object is not a picture, has a path, and every path is closed.
bool isClosedObject(const DocObjectData& object);
// The object as the nest sees it, transformed: its closed paths, its open paths flattened (those
// of fewer than two points left out), and for a picture its rectangle's box.
NestShape nestOutline(const DocObjectData& object, const Affine2& transform);
// Marks the selected closed objects as areas the toolpaths keep out of ("Make avoid area"), with
// the tool clearance (never below 0) and whether rapids pass over; the status line says how many.
void makeAvoidAreaCommand(AppContext& app, double clearance, bool passOver);
// Starts a nest of the selected parts ("Nest"): on the material, or with intoVector inside the
// closed vector selected last. newSheets lets parts that do not fit go to new sheets (on the
// material only); ask lets the collection ask when not every part fits; timeLimit is the seconds
// of improvement (0 until stopped). Nothing while a nest runs.
void nestCommand(AppContext& app, const NestSettings& settings, bool newSheets, bool intoVector, bool ask,
                 double timeLimit);
// Asks a running nest to stop and keep the best placement found so far.
void stopNesting(AppContext& app);

}  // namespace mirsel
