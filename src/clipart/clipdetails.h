// The details block of the selected clip under the panel's grid, deleting a clip file, and finding
// the folder that holds an item.
#pragma once

#include "clipart/cliplibrary.h"

namespace mirsel {

struct AppContext;

void clipDetails(AppContext& app, const ClipItemPtr& item);
// Deletes the file, and its ".txt" when no other plain file of the same name still reads it.
void deleteClip(AppContext& app, const ClipItemPtr& item);
// The facts line: "Vectors,  120.5 mm x 80 mm", "Bitmap,  1024 x 768 px".
std::string clipFactsLine(const AppContext& app, const ClipItem& item);

ClipFolder* findItemFolder(ClipFolder& folder, const ClipItem& item);
ClipFolder* folderOfItem(const ClipItem& item);

}  // namespace mirsel
