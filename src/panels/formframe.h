// The frame every side-panel form shares: the table of form kinds (which procedure draws each, its
// title and its help section), the dispatch of the open form in place of its tab's panels, the
// header with the help button and the footer with the main action and "Close".
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;

// Which procedure draws a form kind.
enum class FormFamily : uint8_t {
  none = 0,       // no form (0, 1 and 20)
  drawing = 1,    // the drawing-tool forms
  component = 2,  // the component forms
  own = 3,        // drawn by drawOpenForm itself
  toolpath = 4,   // the toolpath editor
};

struct FormKindInfo {
  FormFamily family = FormFamily::none;
  const char* title = "";
  const char* help = "";  // the help section in force when drawOpenForm draws the form
};

// The row of the kind table; kinds past the table have no form.
const FormKindInfo& formKindInfo(FormKind kind);
// The kinds of a family as a bitset indexed by the kind. It holds 65 kinds: the Fade and Tilt form
// is kind 64, one past what a 64-bit word can index.
using FormKindSet = std::bitset<kFormKindCount>;
FormKindSet formFamilyKinds(FormFamily family);
inline bool kindInSet(const FormKindSet& set, FormKind kind) {
  const size_t i = size_t(formKindIndex(kind));
  return i < set.size() && set.test(i);
}

// The procedure that draws one form kind: true when it drew the form. The Parts that build the
// forms register theirs; a kind without one is not drawn.
using FormDrawer = std::function<bool(AppContext&)>;
void setFormDrawer(AppContext& app, FormKind kind, FormDrawer drawer);

// The drawing-tool forms: true when the open form is one of them and was drawn.
bool drawDrawingToolForm(AppContext& app);
// The open form in place of its tab's panels; false when formKind names no form drawn here.
bool drawOpenForm(AppContext& app);
// Sets the open form and, while a tab is being drawn, records that tab for it.
void setFormKind(AppContext& app, FormKind kind);

// The header of a form: the title (with the help button when the manual has a topic for it), the
// help text and a separator.
void formHelpButton(AppContext& app, const std::string& title, const std::string& helpText);
struct FormFooter {
  bool primaryClicked = false;
  bool closeClicked = false;
};
// The footer: the primary action in the left half (an empty cell without one), "Close" in the right.
FormFooter formCloseButton(AppContext& app, const std::string& primaryLabel, bool hasPrimary, bool primaryDisabled);

}  // namespace mirsel
