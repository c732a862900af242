// Every manual move of the machine from the screen: the jog pad (X and Y arrows around a go-to-zero
// button, and a Z column), the jog card that floats over the Machine view, and the arrow and page
// keys. A press makes one step of the chosen size, or in continuous mode starts a long jog that
// the release cancels. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// Where the pad's cells lie: left edge, top, cell width and height, the gap between cells and the
// gap between the X/Y grid and the Z column.
struct JogPadGeometry {
  double x0 = 0, y0 = 0, w = 0, h = 0, gap = 0, groupGap = 0;
};

Rect jogPadCellRect(const JogPadGeometry& g, int column, int row);
Rect jogPadZCellRect(const JogPadGeometry& g, int row);

// The pad under the identity prefix ("mc", "run", "ov"): the arrows are "jog" + prefix + a code
// ("yp", "xm", ...), the centre button prefix + "jogzero".
void drawJogPad(AppContext& app, const std::string& prefix, const JogPadGeometry& g);
// A continuous jog whose pad button was let go while the pad was not drawn (the panel closed or
// scrolled away under the held pointer) is cancelled here, once a frame.
void releaseHeldJog(AppContext& app);
// One arrow: drawn and run; true when it made a step.
bool jogButton(AppContext& app, const std::string& identity, const std::string& label, Icon icon, int dx, int dy,
               int dz, const Rect& r);

// The card's size for a view: its width, the full and compact heights and the pad's cell width.
struct JogCardSize {
  double cell = 0, padWidth = 0, width = 0, fullHeight = 0, compactHeight = 0;
};
JogCardSize jogCardSize(double viewWidth, double scale, double fontSize);
// The card placed over the view: 0 none, 1 full, 2 compact, and its rectangle.
struct JogCardPlace {
  int kind = 0;
  Rect rect;
};
JogCardPlace placeJogCard(const Rect& view, double scale, double fontSize, double lowestBottom,
                          const std::vector<Rect>& keepClear);
// The card at the bottom right of the Machine view, or nothing when there is no room for it.
void drawJogCard(AppContext& app, const Rect& view, double lowestBottom, const std::vector<Rect>& keepClear);

// The arrow and page keys of this frame jog by one step when the Machine view is shown; the keys it
// takes are removed so that no later shortcut sees them.
void handleKeyboardJog(AppContext& app);

}  // namespace mirsel
