// The explanations and notices of the drawing forms, drawn and reported under their own text to the
// widget hooks (automation, help on hover) like any labelled widget.
#pragma once

#include <string>

#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

// A notice paragraph with its icon (Icon::info advice, Icon::warning a problem).
inline void reportedNotice(UiContext& ui, const std::string& text, Icon icon) {
  const Rect box = layoutRect(ui);
  const double top = layoutCursorY(ui);
  noticeText(ui, text, icon, {});
  noteWidget(ui, text, {box.x, top, box.w, layoutCursorY(ui) - top});
}

// A muted paragraph.
inline void reportedExplanation(UiContext& ui, const std::string& text) {
  const Rect box = layoutRect(ui);
  const double top = layoutCursorY(ui);
  paragraph(ui, text, TextTone::muted);
  noteWidget(ui, text, {box.x, top, box.w, layoutCursorY(ui) - top});
}

}  // namespace mirsel
