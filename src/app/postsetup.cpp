#include "app/postsetup.h"

#include "actions/postlist.h"
#include "actions/savegcode.h"
#include "actions/toolpathlists.h"
#include "dialogs/gcodepreview.h"
#include "panels/panelhooks.h"
#include "posteditor/posteditor.h"
#include "state/settingsseams.h"

namespace mirsel {

void installPostSeams() {
  SettingsSeams& s = settingsSeams();
  s.postsDir = [](const AppContext& app) { return postsDir(app); };
  s.loadPosts = [](AppContext& app) { loadPosts(app); };
  s.postNames = [](const AppContext& app) { return postNames(app); };
  // The Post Processor Editor: its window, its files, and what its preview takes from the
  // Save Toolpaths form and the preferences.
  PostEditorHooks& h = postEditorHooks();
  h.operationsToSave = [](AppContext& app) { return operationsToSave(app); };
  h.postMachineOptions = [](const AppContext& app, GcodeOptions& out) { postMachineOptions(app, out); };
  h.postJobInfo = [](const AppContext& app, GcodeJob& out) { postJobInfo(app, out); };
  h.drawGcodeText = [](AppContext& app, GlyphAtlas& font, const std::string& line, Vec2 baseline, double size) {
    drawGcodeText(app, font, line, baseline.x, baseline.y, size);
  };
  // The Save Toolpaths form's "Preview G-code": the program goes to the G-code Preview window,
  // which opens where the user last had it.
  panelHooks().showGcodePreview = [](AppContext& app, const std::string& text) {
    setPreviewProgram(app, text);
    GcodePreviewState& preview = gcodePreviewOf(app);
    preview.dialog->open = true;
    preview.dialog->placed = false;
  };
}

}  // namespace mirsel
