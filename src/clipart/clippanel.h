// The Clipart panel: the search over the whole library, the folder tree, and the grid of clip
// tiles; a click selects a clip, a double click adds it to the job.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "clipart/cliplibrary.h"

namespace mirsel {

struct AppContext;

// The content of a progress row.
struct ProgressLine {
  bool shown = false;
  std::string text;
  double fraction = 0;
};

// The pack thread's work, also shown by the status bar.
ProgressLine packProgressLine();
ProgressLine scanProgressLine();
// The words of the two lines from their counters (what the two above publish).
ProgressLine packLineOf(bool busy, const std::string& name, int done, int total, int queued);
ProgressLine scanLineOf(bool running, int done, int total);

// The query is already trimmed and in lower case; an empty query matches everything.
bool matchesSearch(const ClipItem& item, const ClipFolder& folder, const std::string& query);
// Depth first, a folder's own items before those of its sub-folders.
void collectMatches(const ClipFolderPtr& folder, const std::string& query,
                    std::vector<std::pair<ClipItemPtr, ClipFolder*>>& out);

// The items section's title: "3 matches" when searching, "Flowers  (12)" for a folder, else "Clipart".
std::string clipItemsTitle(bool searching, const ClipFolder* folder, size_t tiles);
// How many 96-pixel tiles (scaled) fit a row of this width with this gap.
int clipGridColumns(double width, double gap, double scale);

void clipartPanel(AppContext& app);

// The panel's own state (main thread).
struct ClipPanelState {
  std::string search;
  std::string newFolder;
  std::string viewKey;
  bool scanRequested = false;
  bool scanApplied = false;
};
ClipPanelState& clipPanelState();

}  // namespace mirsel
