// What the two files of the Quote form's sections share: text that automation can find, the
// remove button of a repeated row, and the currency the preferences show after money fields.
#pragma once

#include <string>

#include "ui/widgets.h"

namespace mirsel {

struct AppContext;

// A wrapped paragraph in the tone, reported to the automation hooks under its own text.
void quoteFormParagraph(UiContext& ui, const std::string& text, TextTone tone);
// The flat delete button of a row of a list, one row height square; its tooltip names it to the
// automation hooks.
bool quoteRemoveButton(UiContext& ui, const std::string& tooltipText);

}  // namespace mirsel
