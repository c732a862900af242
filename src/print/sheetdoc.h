// The printable setup and tool sheets of a project as one document: for every printed sheet side
// a setup sheet and a tool sheet, the notes of each sheet and of the project, and a footer on every
// page; building it for the window, and saving it as a PDF file.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "pdf/pdfdoc.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

// Page width and height in mm for the preferences' paper and orientation.
Vec2 sheetPageSize(int32_t paper, bool landscape);
// The project file's name without folder and extension, or the job's name before the first save.
std::string sheetsBaseName(const AppContext& app);

PdfDocPtr buildSheets(AppContext& app);
// Builds the document, keeps it as the window's and opens the window afresh; a failed build
// changes nothing and passes its error on.
void rebuildSheets(AppContext& app);
// Writes the window's document (built first when there is none) to the path, replacing the file
// there only once the new one is whole, and tells the outcome on the status line.
void saveSheetsPdf(AppContext& app, const std::string& path);
void drawPageFooter(AppContext& app, PageFlow& flow, int32_t pageCount, const std::string& footer);
// The footer on every page of the flow's document, each page numbered of the whole count.
void drawPageFooters(AppContext& app, const PageFlow& flow, const std::string& footer);

}  // namespace mirsel
