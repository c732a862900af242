/*
 * Draws the About window frame by frame and keeps its open state between frames in a shared dialog
 * object. openAbout sets that object's flags; aboutWindow draws the contents only in frames where
 * beginDialog returns true, and its Close button clears the open flag again. Opening the web site
 * and the licence agreement is handed on to openLink and the dialogs hooks.
 */
#include "dialogs/about.h"

#include <string>

#include "base/version.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/dialogsstate.h"
#include "gpu/gpu.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/widgets.h"

#ifndef MIRSEL_WEB_ADDRESS
#define MIRSEL_WEB_ADDRESS "https://mirsel.app"
#endif

namespace mirsel {

namespace {

// Side of the square icon at scale 1; multiplied by ui.scale when drawn.
constexpr double kAboutIconSize = 56;

// The icon with the name beside it, or the name alone as a heading when there is no icon.
void aboutNameRow(AppContext& app, const std::string& name) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const GpuTexture logo = dialogsHooks().appLogo(app);
  if (!logo) {
    heading(ui, name);
    return;
  }
  const Rect row = nextRect(ui, kAboutIconSize * s, 0);
  const Rect icon{row.x, row.y, kAboutIconSize * s, kAboutIconSize * s};
  drawImage(*ui.canvas, logo, icon, {1, 1, 1, 1}, 0, 0, 1, 1);
  noteWidget(ui, "icon", icon);
  // The name gets what is left of the row after the icon and a gap of 12: a row 400 wide at scale
  // 1 leaves 400 - 56 - 12 = 332.
  const Rect text{icon.x + icon.w + 12 * s, row.y, row.w - icon.w - 12 * s, row.h};
  drawLabel(ui, name, text, ui.theme.text, 0, headingSize(ui), 1);
  noteWidget(ui, name, text);
}

}  // namespace

std::string aboutWebAddress() { return MIRSEL_WEB_ADDRESS; }

std::shared_ptr<DialogState> aboutDialogOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.about) dialogs.about = std::make_shared<DialogState>();
  return dialogs.about;
}

void openAbout(AppContext& app) {
  const auto dialog = aboutDialogOf(app);
  dialog->open = true;
  dialog->placed = false;
}

void aboutWindow(AppContext& app) {
  const auto dialog = aboutDialogOf(app);
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "about", "About Mirsel", dialog, 460 * s, 270 * s, kStandardDialog)) return;
  aboutNameRow(app, std::string("Mirsel ") + kProgramVersion);
  paragraph(ui, "2D/3D CAD, CAM and Control for CNC routers and lasers.", TextTone::muted);
  addSpace(ui, 6 * s);
  const std::string address = aboutWebAddress();
  // A non-empty result means the link was clicked this frame; the address serves as both its text
  // and its target.
  const std::string clicked = label(ui, address, 0, 0, TextTone::normal, false, {{address, address}});
  if (!clicked.empty()) openLink(app, clicked);
  paragraph(ui, "Check every program on scrap before you cut the real part.", TextTone::muted, smallFontSize(ui));
  addSpace(ui, 6 * s);
  dialogFooter(ui, 0);
  // The empty label fills the first column, so the buttons take the 150 and 90 wide ones.
  beginRow(ui, rowHeight(ui), {-1, 150 * s, 90 * s});
  label(ui, "");
  if (button(ui, "Licence Agreement")) dialogsHooks().openAgreement(app);
  if (button(ui, "Close", ButtonKind::primary)) dialog->open = false;
  endRow(ui);
  endDialog(ui);
}

}  // namespace mirsel
