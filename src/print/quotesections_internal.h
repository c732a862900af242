// What the two files of the Quote form's sections share: text that automation can find, and the
// repeated rows of a list with their remove buttons.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/widgets.h"

namespace mirsel {

// A wrapped paragraph in the tone, reported to the automation hooks under its own text.
void quoteFormParagraph(UiContext& ui, const std::string& text, TextTone tone);
// The flat delete button of a row of a list, one row height square; its tooltip names it to the
// automation hooks.
bool quoteRemoveButton(UiContext& ui, const std::string& tooltipText);

// The rows of each element of a list (payments, quantity breaks, extra items) inside the scope
// named by the prefix and the element's index, so that their fields keep apart; row(element,
// remove) draws them and sets remove when its remove button was clicked. That element goes after
// the loop. True when an element changed or one was removed.
template <class T, class Row>
bool quoteListRows(UiContext& ui, const std::string& scope, std::vector<T>& list, Row row) {
  bool changed = false;
  std::ptrdiff_t removeAt = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    pushIdIndexed(ui, scope, static_cast<int64_t>(i));
    bool remove = false;
    changed |= row(list[i], remove);
    if (remove) removeAt = static_cast<std::ptrdiff_t>(i);
    popId(ui);
  }
  if (removeAt < 0) return changed;
  list.erase(list.begin() + removeAt);
  return true;
}

}  // namespace mirsel
