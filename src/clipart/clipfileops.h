// The library's file operations as the shell calls them: a chosen file added to the user's
// library, and a folder deleted once the user confirmed it.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// Asks for the first scan when none was ever asked for, and waits on this thread until a scan's
// result has been taken into the library; nothing when the library already has its roots.
void ensureClipartRead(AppContext& app);

// Copies a file into the selected own folder (else the user's folder) under a free name, shows the
// library with the file selected and opens the Edit Clip dialog for it; a clip pack is unpacked
// there instead. False, with the reason in the status line, when it could not be added.
bool addFileToLibrary(AppContext& app, const std::string& path);

// Deletes an own folder and everything in it, releasing its items' thumbnails; says what went.
bool deleteLibraryFolder(AppContext& app, const std::string& path);

}  // namespace mirsel
