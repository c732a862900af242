// The help's page view: the chapter of the current help page laid out as rich text at a readable
// width, scrolled to the page's heading, with wheel, keys and its own scroll bar, links that are
// followed on release, and the terms of the search that led to the page marked in the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "help/richdoc.h"
#include "help/richlayout.h"

namespace mirsel {

struct AppContext;
struct Rect;

// Draws the view and handles its input for one frame.
void drawHelpPage(AppContext& app, const Rect& rect);

// The screen host with a body text of round(1.1 x the UI's body size).
LayoutContext helpLayoutContext(AppContext& app);

// y of the first band laid out for the block; 0 when none is.
double bandYOfBlock(const LaidOut& layout, int32_t block);

// The 1-based link of the character under (x, y) in layout coordinates; 0 for none.
int32_t linkAtPoint(const RichDoc& doc, const LaidOut& layout, double x, double y);

// "#id" goes to the page owning the id, web and mail addresses go to the desktop's opener; files of
// the manual ("help:") and empty targets are not followed.
void followHelpLink(AppContext& app, const std::string& target);

// Marks each occurrence of a term within one line of the band, under its text.
void drawTermHighlights(AppContext& app, const RichDoc& doc, const LaidBand& band, double originX, double originY,
                        const std::vector<std::vector<int32_t>>& terms);

// Where term starts in text, left to right, not overlapping; nothing for an empty term.
std::vector<int32_t> findTerm(const std::vector<int32_t>& text, const std::vector<int32_t>& term);

// The code points of chars[first .. min(last, size) - 1] in lower case.
std::vector<int32_t> lowerLineRunes(const RichText& chars, int32_t first, int32_t last);

// How web and mail addresses are handed to the desktop (openInBrowser); tests put in their own.
std::function<void(const std::string&)>& helpAddressOpener();

}  // namespace mirsel
