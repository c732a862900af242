// A file opened while no job is open becomes the job: the stock grows to hold its drawing, so that
// what the user opened stands on the material in the views instead of hanging over its edges.
#pragma once

namespace mirsel {

struct AppContext;
struct DocumentData;

// The margin left around a drawing the stock is fitted to, in millimetres.
inline constexpr double kFittedStockMargin = 10;

// When the design objects reach outside the stock, the stock becomes their box with the margin on
// every side, rounded up to whole millimetres, and the objects move so that they stand in its
// middle. True when the job changed; a drawing already on the stock, or no drawing, changes
// nothing.
bool fitStockToDrawing(DocumentData& doc);

// Files were opened while the welcome page was shown: once every queued file has been imported,
// the job is fitted to what they brought and the 2D view shows all of it.
void fitJobWhenOpened(AppContext& app);
// Once per frame, after the queue of files to open was served.
void fitJobOnceOpened(AppContext& app);

}  // namespace mirsel
