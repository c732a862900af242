// The Text tool's form: the text in a multi-line box, the font family with a searchable list whose
// names are drawn in their own faces, bold and italic, height, alignment, spacing, welding, and text
// on a curve. The values are the Text tool's record, which the view's tool and the project's text
// edit work on too. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;

// What the form keeps between frames beyond the tool's record.
struct TextFormValues {
  std::string fontSearch;   // the font list's search text
  std::string fontPreview;  // the row the font list's popup shows as hovered
  // The UI frame in which the form was last drawn, so that the form knows its first frame after
  // opening.
  int32_t lastDrawnFrame = -2;
};

TextFormValues& textFormValues(AppContext& app);

// The note under Bold and Italic: whether the family lacks the face that the choice asks for.
bool textFaceMissing(const std::string& family, bool bold, bool italic);
// Draws the form and runs its buttons; false while the open form is not the text form.
bool textForm(AppContext& app);

}  // namespace mirsel
