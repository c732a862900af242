// Small widgets of every panel and form: section headings, a small gap, square icon buttons, the
// back button and labels in one of the three text tones.
#pragma once

#include <string>

#include "ui/widgets.h"

namespace mirsel {

void heading(UiContext& ui, const std::string& text);
// A gap of 4 pixels times the scale: down in a column, across in a row that is not stacked.
void smallSpace(UiContext& ui);
// A square button showing only the icon; size <= 0 means rowHeight + 4 times the scale.
bool iconButton(UiContext& ui, Icon icon, const std::string& tooltipText, double size, bool selected, bool disabled,
                ButtonKind kind);
bool backButton(UiContext& ui, const std::string& label);
// drawLabel in the colour of the tone; fontIndex 0 regular, 1 bold; size 0 the body size.
void drawLabelTone(UiContext& ui, const std::string& text, const Rect& rect, double align, TextTone tone,
                   int fontIndex, double size);

}  // namespace mirsel
