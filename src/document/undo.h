// Snapshot undo and redo of the design. Before an edit the caller records a named step holding a
// full copy of the design; Undo puts the newest one back and keeps the state it replaced for Redo.
// Project notes, embedded files, quotes and the active side are never undone, nor are toolpaths,
// but for those a command recorded in its step (copied before the change). Step ids
// come from one process-wide counter shared with the 3D model's snapshots, so the two histories
// can be interleaved by comparing ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"

namespace mirsel {

// The next id of the process-wide counter (the first is 1); OverflowError when it is exhausted.
int32_t nextUndoId();
// Raises the highest recorded id to at least `id` (the 3D model's snapshots report theirs here).
void noteUndoId(int32_t id);
int32_t highestUndoId();

UndoStep makeUndoStep(const DocumentData& doc, const std::string& name);
// Records the state before an edit: keeps at most undoLimit steps and empties the redo stack.
void pushDocUndo(DocumentData& doc, const std::string& name);
// Each returns the toolpaths it put back: those of the step's records that were still in the list
// as the command (or the Undo) left them.
std::vector<Toolpath> undo(DocumentData& doc);
std::vector<Toolpath> redo(DocumentData& doc);
// The toolpath at `place` of the list, ready for a change the step keeps: the first time the list
// gets a copy to change and the step records the toolpath as it was; later calls for the same
// place give that copy again. Nothing is recorded without a step. `place` must be in the list.
ToolpathData& changeToolpathUnder(DocumentData& doc, UndoStep* step, size_t place);
void restoreUndoStep(DocumentData& doc, const UndoStep& step);
void dropUndo(DocumentData& doc);
void clearUndo(DocumentData& doc);
void clearRedo(DocumentData& doc);
bool canUndo(const DocumentData& doc);
bool canRedo(const DocumentData& doc);
int32_t undoTopId(const DocumentData& doc);  // -1 when there is none
std::string undoTopName(const DocumentData& doc);
int32_t redoTopId(const DocumentData& doc);
int32_t redoTopOtherId(const DocumentData& doc);
std::string redoTopName(const DocumentData& doc);

}  // namespace mirsel
