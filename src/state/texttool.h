// The Text tool's record in the context: the values of its panel (the text and how it is set) and
// the state of the edit on the canvas. The views' mouse tool and the project commands both work on
// it, so it lives here, below them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct TextEditor;

// The widget identity the Text tool's editor holds the keyboard focus with while the user types on
// the canvas; the shortcuts let this one focus through. A fixed value far from the hashed ids.
inline constexpr int64_t kTextToolFocusId = 0x74657874746f6f6c;  // "texttool"

struct TextToolState {
  // The panel's values.
  std::string text;  // lines separated by line feeds
  std::string fontFamily;
  double size = 20;  // mm, the height of capital letters
  bool bold = false, italic = false;
  int32_t align = 0;  // 0 Left, 1 Center, 2 Right; other values are clamped into 0..2 where used
  double charSpacing = 100, lineSpacing = 100;  // percent
  int32_t editingId = 0;                        // the text object being edited; 0 none
  bool onCurve = false;
  Path curve;              // a copy of the picked vector's path
  double curveOffset = 0;  // mm from the curve
  double curvePos = 0;     // mm along the curve where the text is anchored
  bool weld = false;

  // The edit on the canvas.
  Vec2 position;         // the last clicked point, where the next text goes
  Vec2 pendingPoint;     // the point of an open, still empty text box
  bool pendingBox = false;
  bool undoTaken = false;     // the current edit has its undo step already
  int32_t createdUndoId = 0;  // the undo step that created the edited object; 0 none
  std::string signature;      // the settings signature of the last commit
  bool selecting = false;     // a drag from the last click extends the selection
  bool pickCurve = false;     // the next click picks the curve
  double curveDragAnchor = 0; // mm along the curve under the pointer at the last drag step
  std::shared_ptr<TextEditor> editor;  // made on first use

  // The project commands' side of the edit: the text as last written into the editor, and the
  // text as last recorded for undo.
  std::string syncedTextToolText;
  std::string textBaseline;
  // The family an edit of an existing text started with, and the name of that text's font when it
  // is not installed (empty otherwise), for the panel to tell the user.
  std::string startFamily;
  std::string missingFont;
  // The panel's text field, which keeps the keyboard while the user types there; 0 none.
  int64_t formFieldId = 0;
};

// The panel's values and the edit are one record; the panel's procedures take it under this name.
using TextToolSettings = TextToolState;

struct AppContext;
// The tool's editor as it stands, without bringing it in step with the panel's text; made empty on
// first use.
TextEditor& rawTextToolEditor(AppContext& app);

}  // namespace mirsel
