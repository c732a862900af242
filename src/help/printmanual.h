// The Print Manual window: paper and zoom, a preview of the laid-out pages, and Print, Save PDF and
// Close. The pages are made on the manual builder's thread; this is the main thread's side.
#pragma once

#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct DialogState;

// Opens the window, placed afresh, and asks for a preview unless one is on its way.
void openPrintManual(AppContext& app);
// Asks the builder for a new preview; an older one still waiting or running is forgotten.
void buildManualPreview(AppContext& app);
// One frame of the window while it is open.
void drawPrintManual(AppContext& app);
// The window's dialog object, made on first use.
std::shared_ptr<DialogState> printManualState(AppContext& app);
// The file chooser's answer: the manual is written there as a PDF.
void saveManualPdf(AppContext& app, const std::string& path);

}  // namespace mirsel
