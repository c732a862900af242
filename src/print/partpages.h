// The quote's part pages: for each sheet side of the quote's job, a heading, the sheet's drawing
// to scale and the 3D picture of the part, as the quote's choices say.
#pragma once

#include <string>
#include <vector>

#include "print/pageflow.h"
#include "print/sheetsides.h"

namespace mirsel {

struct AppContext;
struct Quote;

// The sheet sides the pages show, in order; sheets the project no longer has are skipped.
std::vector<SheetSide> pictureSides(AppContext& app, const Quote& quote);
// Draws the blocks; headerTitle is "Quote" or "Invoice".
void drawPartPages(AppContext& app, PageFlow& flow, const Quote& quote, const std::string& headerTitle);

}  // namespace mirsel
