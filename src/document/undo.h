// Snapshot undo and redo of the design. Before an edit the caller records a named step holding a
// full copy of the design; Undo puts the newest one back and keeps the state it replaced for Redo.
// Toolpaths, project notes, embedded files, quotes and the active side are never undone. Step ids
// come from one process-wide counter shared with the 3D model's snapshots, so the two histories
// can be interleaved by comparing ids.
#pragma once

#include <cstdint>
#include <string>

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
void undo(DocumentData& doc);
void redo(DocumentData& doc);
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
