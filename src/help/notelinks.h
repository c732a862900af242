// Link targets of notes outside the program: note files stored in the project, pictures and files
// beside it, and web and mail addresses, handed to the desktop's opener.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// The bytes of the project's note file that src ("embedded:" + name) names; false when src is no
// such source or the project holds no file of that name.
bool noteFileBytes(const AppContext& app, const std::string& src, std::string& bytes);

// The regular file src names ("file://" dropped; relative paths against the saved project's folder,
// else the working folder), or empty: web addresses ("://") and note files never resolve.
std::string localImagePath(const AppContext& app, const std::string& src);

// A note file name that stays inside the folder it is written to: not empty, no "/" or "\", no
// leading "." (so neither "..", nor a hidden file), no control character.
bool plainNoteFileName(const std::string& name);

// Opens a link target outside the program. A note file is written (0600, through a rename) into
// this process's private temporary folder as "mirsel-notes/NAME" and that file is opened; "http://",
// "https://" and "mailto:" addresses go out as they are; "file://" + path and relative paths to an
// existing file open that file. Anything else (another scheme, a target beginning "-", an unsafe
// note file name, a failed write) shows "Could not open " + url on the status line. Empty does nothing.
void openNoteLink(AppContext& app, const std::string& url);

}  // namespace mirsel
