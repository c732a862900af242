// What the user is told when a project has been opened: a one-line summary in the status line
// (with the fonts of its text this computer lacks), and a notice when another version of the
// program saved it or when it is an example project.
#pragma once

#include <string>
#include <utility>

namespace mirsel {

struct AppContext;

// "Opened NAME", and the missing fonts of the document's text when there are any.
std::string openedMessage(AppContext& app, const std::string& path);
// The version paragraph and the example paragraph, each empty when there is nothing to say. An
// empty saved version stands for 1.0.0 or earlier.
std::pair<std::string, std::string> versionNotice(const std::string& saved, const std::string& running,
                                                  bool example);
// Opens the message box when the open document has a notice.
void showProjectNotice(AppContext& app);

}  // namespace mirsel
