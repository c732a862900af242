/*
 * Builds the texts shown after a project is opened. openedMessage gives the status line, and
 * showProjectNotice joins the paragraphs from versionNotice into one message box, or shows none
 * when both are empty.
 */
#include "actions/opennotice.h"

#include <vector>

#include "actions/actions_internal.h"
#include "actions/projectfile.h"
#include "base/version.h"
#include "document/textobjects.h"
#include "state/appcontext.h"

namespace mirsel {

std::string openedMessage(AppContext& app, const std::string& path) {
  std::string text = "Opened " + actions_detail::fileNamePart(path);
  // Without a document there is no text to look through for fonts, so the name alone is reported.
  if (!app.document) return text;
  const std::vector<std::string> fonts = missingFonts(app.document->objects);
  if (fonts.empty()) return text;
  const bool one = fonts.size() == 1;
  text += one ? ". The font " : ". The fonts ";
  // Two fonts A and B come out as "A", "B"; the comma goes before every name but the first.
  for (size_t i = 0; i < fonts.size(); ++i) text += (i ? ", \"" : "\"") + fonts[i] + "\"";
  text += one ? " is" : " are";
  text += " not on this computer: the text keeps its letters, but editing it changes the font";
  return text;
}

std::pair<std::string, std::string> versionNotice(const std::string& saved, const std::string& running,
                                                  bool example) {
  // An empty version is compared as 1.0.0, while its label adds the words "or earlier".
  const std::string s = saved.empty() ? "1.0.0" : saved;
  const std::string label = saved.empty() ? displayVersion("1.0.0") + " or earlier" : displayVersion(s);
  // Negative means the project is older than the running program and positive newer; equal
  // versions leave the paragraph empty.
  const int c = compareVersions(s, running);
  std::string version;
  if (c < 0)
    version = "This project was saved with Mirsel " + label + ", an earlier version than this one (" +
              displayVersion(running) +
              "). It should still work, but toolpaths and settings can come out differently between versions. "
              "Check every toolpath and setting closely, recalculate the toolpaths (Recalculate all) and check "
              "them in the Preview before you cut.";
  else if (c > 0)
    version = "This project was saved with Mirsel " + label + ", a newer version than this one (" +
              displayVersion(running) +
              "). It may still work, but anything this version does not know about is left out, and saving it "
              "here drops it. Check every toolpath and setting closely, recalculate the toolpaths (Recalculate "
              "all) and check them in the Preview before you cut, or update Mirsel.";
  std::string exampleText;
  if (example)
    exampleText =
        "This is an example project. Its tools, feeds and speeds are for reference only: they were picked so "
        "the preview looks right, not for your machine or material. Change or adjust them for your machine, "
        "tools and material before you cut.";
  return {version, exampleText};
}

void showProjectNotice(AppContext& app) {
  if (!app.document) return;
  const auto [version, example] = versionNotice(app.document->mirselVersion, kProjectVersion, app.document->demo);
  std::string text;
  // A blank line goes between the paragraphs only when both are there.
  for (const std::string& paragraph : {version, example})
    if (!paragraph.empty()) text += (text.empty() ? "" : "\n\n") + paragraph;
  if (text.empty()) return;
  // The version title wins when both paragraphs are shown.
  showMessage(app, version.empty() ? "Example project" : "Made with another version of Mirsel", std::move(text));
}

}  // namespace mirsel
