// The rows that several sections of the toolpath editor share, each drawn for one frame on the
// field it is given: the cut direction, the side of the vectors, the ramp and the lead-in kind,
// the raster angle, rest machining, and the notices about a wide stepover, a missing 3D model and
// the selected image. Byte fields are edited through an int copy and stored back on a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolpaths/opparams.h"
#include "tools/tool.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// One radio button of a side choice: its text and the value it stores.
struct SideOption {
  std::string label;
  int32_t value = 0;

  SideOption(std::string text, int32_t number) : label(std::move(text)), value(number) {}
  template <class E>
    requires std::is_enum_v<E>
  SideOption(std::string text, E option) : label(std::move(text)), value(static_cast<int32_t>(option)) {}
};
// "Outside / Right" (0), "Inside / Left" (1), "On the line" (2): the choice most sections offer.
std::vector<SideOption> standardSides();

// Each row returns true in the frame it changed its value.
// A combo row of entries numbered from 0; a stored value outside them shows the first entry.
bool listChoiceRow(AppContext& app, const std::string& label, int32_t& value, const std::vector<std::string>& items);
bool directionRow(AppContext& app, CutDirection& direction);
// Two radio buttons side by side in cells of equal width.
bool choicePairRow(AppContext& app, int32_t& value, const SideOption& left, const SideOption& right);
bool sideChoice(AppContext& app, int32_t& side, const std::vector<SideOption>& options);
// "Ramp plunge" and, unless it is none, "Ramp distance".
bool rampRows(AppContext& app, RampSettings& ramp);
// "Lead in/out" and, unless it is none, "Lead length/radius"; the length is the record's to keep.
bool leadRows(AppContext& app, int32_t& kind, double& length);
bool rasterAngleRow(AppContext& app, double& degrees);
// "Rest machining" on the open form's rest flag.
bool restMachiningRow(AppContext& app);

// A stepover of more than 70 % of the tool's diameter: rings leave cusps at their corners.
bool stepoverTooWide(double stepover, const Tool& tool);
void stepoverNotice(AppContext& app, const Tool& tool);
// The side being worked has no 3D model, or an empty one.
bool reliefMissing(AppContext& app);
void noReliefNotice(AppContext& app);
// "  name: W x H px, w x h" for the selected picture; empty without one.
std::string imageLineText(AppContext& app);
// That line, or the notice asking for a picture.
void imageLine(AppContext& app);

// A muted paragraph and a notice with its icon, each reported under its text with its rectangle
// (the notice's from its icon's left edge) so that F1 help and tests find them as they find rows.
void formParagraph(AppContext& app, const std::string& text);
void formNotice(AppContext& app, const std::string& text, Icon icon);

// A label cell and a whole-number field whose widget id (and reported name) is id.
bool wholeNumberRow(AppContext& app, const std::string& label, const std::string& id, int32_t& value, int32_t min,
                    int32_t max);

// The two ways of placing tabs or lead-ins by hand, told apart only by their texts and commands.
struct HandPlacement {
  const char* scope;          // keeps the "Done" buttons of the two apart
  const char* explanation;    // shown while the 2D view offers the handles
  const char* startText;      // nothing placed by hand yet
  const char* editText;       // some placed
  const char* automaticText;  // back to automatic placement
  const char* countEnding;    // after the number placed
  bool editing;
  bool placed;
  size_t count;
  void (*start)(AppContext&);
  void (*end)(AppContext&);
  void (*automatic)(AppContext&);
};
// While editing: the explanation with "Done" and the automatic button; otherwise the button that
// starts editing, the automatic button once something is placed, and how many are placed.
void handPlacementRows(AppContext& app, const HandPlacement& h);
// The tab placement rows of the form's tabs (the Profile's, or the Laser Cut's while that is open).
void tabPlacementRows(AppContext& app, bool manual, size_t count);

// The byte field edited through an int copy by one of the rows above.
template <class Field, class Row>
bool editByte(Field& field, Row&& row) {
  int32_t value = int32_t(field);
  if (!row(value)) return false;
  field = Field(value);
  return true;
}

}  // namespace mirsel
