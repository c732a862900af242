// Texts that name the program's folders or web addresses become clickable links; a click opens the
// address, the folder, or the folder that holds a file.
#pragma once

#include <string>
#include <vector>

#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

struct AppContext;

// The pieces of text that begin "http://" or "https://", up to the next white space, without
// trailing "!", ")", ",", ".", ":", ";" and "?"; only pieces longer than the bare scheme count.
std::vector<TextLink> findWebLinks(const std::string& text);
// The web links of the text and its paths under configDir, builtinPostsDir and the extra folders,
// longest phrase first.
std::vector<TextLink> linkifyPaths(const AppContext& app, const std::string& text,
                                   const std::vector<std::string>& extraFolders);
// Opens a web or e-mail address, a folder, or the folder of a file; a missing folder below one of
// the known folders is made first. What cannot be opened is reported on the status line.
void openLink(AppContext& app, const std::string& text, const std::vector<std::string>& extraFolders = {});

void pathLinkText(AppContext& app, const std::string& text, Icon icon, const std::vector<std::string>& extraFolders);
// The toolkit's paragraph always fills the available width; width is accepted for callers that
// name one and only 0 or less is honoured.
void pathLinkParagraph(AppContext& app, const std::string& text, TextTone tone, double width,
                       const std::vector<std::string>& extraFolders);
void pathLinkLabel(AppContext& app, const std::string& text, TextTone tone);

}  // namespace mirsel
