// Applying the Job Setup dialog's job as one undoable edit that keeps everything drawn and
// calculated where it stands on the material: when the default origin moves, the contents of the
// sheets that use it are shifted the other way; when the material top moves in Z, every toolpath
// follows it. The Sheets panel shares the shift (one sheet's own origin changed) and the
// renumbering of the components' sheets after it deleted a sheet. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/document.h"

namespace mirsel {

struct AppContext;
struct Relief;

// The current side's model, then the top side's and the bottom side's, each once, absent ones left
// out.
std::vector<std::shared_ptr<Relief>> distinctReliefs(AppContext& app);
// The move that keeps contents in place when the origin changes from job a's to job b's.
Vec2 originShift(const Job& a, const Job& b);
// Moves the objects, toolpaths and model tabs of the sheets (indices from 0) by (dx, dy), the models
// of both sides when the active sheet is among them, and with moveGuides every guide. Toolpaths that
// were up to date stay so. The caller records its undo step first: the moved toolpaths are recorded
// in that step and the models in a model step paired with it, so that one Undo takes all back.
void shiftSheetContents(AppContext& app, const std::vector<int32_t>& sheets, double dx, double dy, bool moveGuides);
// "Job setup": the job replaces the document's, contents and toolpaths keep their place on the
// material, and the model follows the new stock.
void jobSetupCommand(AppContext& app, const Job& job);
// After the caller deleted the sheet at index (from 0) under its undo step: the components of that
// sheet go to the first sheet and those of later sheets come one sheet forward, on both sides, with
// a model step paired with the caller's step. Nothing for index 0, which is never deleted.
void renumberSheetsAfterDelete(AppContext& app, int32_t index);

}  // namespace mirsel
