// The Text tool: clicks in the views that open a text box, open a text object for editing or put
// its caret and selection; the commit of the panel's settings into a text object; the recently used
// fonts; the drag of a text along its curve; and the panel's two commands, following the selected
// vector and creating a text at the panel's position. World millimetres throughout.
#pragma once
#include <string>

#include "document/document.h"
#include "state/texttool.h"

namespace mirsel {

struct AppContext;

// A press with the Text tool: (x, y) the raw pointer, (sx, sy) the same point snapped; tolerance in
// millimetres; extend (Shift) keeps the selection's other end.
void textToolClick(AppContext& app, double x, double y, double sx, double sy, double tolerance, bool doubleClick,
                   bool extend);
// Moves the caret to the character at the point of the text being edited.
void textCaretToPoint(AppContext& app, double x, double y, bool extend);
// Writes the settings into the text being edited, or, when there is none, creates a text at (x, y)
// with its own undo step.
void commitText(AppContext& app, const TextToolSettings& settings, double x, double y, bool pushUndo,
                bool rememberFont);
// Creates a text from the panel at (x, y) and makes it the one being edited, as one undo step.
void commitNewTextAt(AppContext& app, double x, double y);
// The settings that shape the text, joined for change detection.
std::string textSettingsSignature(const TextToolSettings& settings);
// Puts the family first in the recently used fonts; the preferences are saved only when the list
// changed.
void rememberFont(AppContext& app, const std::string& family);
void beginTextCurveDrag(AppContext& app, double x, double y);
void dragTextAlongCurve(AppContext& app, double x, double y);

// The panel's "Follow selected vector": true when a curve was taken from the selection; otherwise
// the next click in the view picks it.
bool followSelectedVector(AppContext& app);
// The panel's "Create": a text at the panel's position, or at the stock's centre when that is (0, 0).
void createTextAtPosition(AppContext& app);

}  // namespace mirsel
