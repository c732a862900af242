// The side panel's forms: opening an operation form with a name and a fitting tool, remembering
// what an operation form was left with (for this run, and in the preferences for later ones), and
// closing whatever form is open with the clean-up its kind needs.
#pragma once

#include <cstdint>
#include <string>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;

void openOperationForm(AppContext& app, FormKind kind, const std::string& name);
// Resets the form's choices and gives it a tool of a kind the operation accepts.
void applyDefaultTool(AppContext& app, FormKind kind);
// Puts back what the kind was left with; false when nothing is remembered for it.
bool restoreLastForm(AppContext& app, FormKind kind);
void rememberForm(AppContext& app, FormKind kind);
// The key of the kind in the "lastForms" preference ("profile", "vcarve", "rough3d", ...).
std::string lastFormKey(FormKind kind);
void closeForm(AppContext& app);
// Closes a form loaded from a toolpath once that toolpath's sheet is no longer the active one.
void closeFormOfOtherSheet(AppContext& app);
void clearTabPick(AppContext& app);
void clearRangePick(AppContext& app);

}  // namespace mirsel
