/*
 * Turns the labels of controls into pages of the manual and shows them, as a card while the
 * pointer rests or in the help itself on F1. setupHelp gives the UI a lookup hook that maps a
 * label to a page index, and optionally a hook that logs labels; both share one HelpLabelsEnv. In
 * a frame, handleHelpKey runs before the controls draw, and openHelpForKey and drawHelpCard run
 * after them. HelpState carries the kept key press, the manual and the card's cached layout
 * between these calls.
 */
#include "help/contexthelp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gpu/glyphatlas.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "help/markdownview.h"
#include "help/richmarkdown.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/placement.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

constexpr double kCardRestSeconds = 0.6;
// Unscaled like the other lengths here: drawHelpCard multiplies it by the UI scale.
constexpr double kCardMaxWidth = 380;
constexpr int32_t kCardLayer = 10;
constexpr size_t kLabelsSetCapacity = 64;

// Opening and closing the file for one line puts the line on disk at once, and append mode keeps
// what earlier runs wrote. If the file does not open, the line is dropped without a message.
void appendLabelLine(const std::string& path, const std::string& line) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

// The range check on the topic is what lets drawHelpCard index the page list directly.
bool cardWanted(AppContext& app, const HelpState& help, int32_t topic) {
  const UiContext& ui = *app.ui;
  if (topic < 0 || !help.helpBook || topic >= int32_t(help.helpBook->pages.size())) return false;
  if (!app.settings.hoverHelp) return false;
  if (helpHoverTime(ui) < kCardRestSeconds) return false;
  if (ui.buttonDown[MouseButton::left] || ui.buttonDown[MouseButton::right]) return false;
  // While a popup is open, controls outside it get no card.
  if (ui.popupId != 0 && !ui.helpInPopup) return false;
  // A card would repeat what the reader already sees when the help is open at this very page.
  return !(isHelpShown(app) && topic == help.helpPage);
}

// The page's picture over its first paragraph, laid out at the body size when the topic or width
// changed.
void layOutCardBody(AppContext& app, HelpState& help, int32_t topic, const HelpPage& page, double textWidth) {
  if (help.cardTopic == topic && help.cardWidth == textWidth) return;
  std::string markdown;
  // The blank line makes the picture a paragraph of its own, so the summary starts below it.
  if (!page.image.empty()) markdown = "![](" + page.image + ")\n\n";
  markdown += page.summary;
  const RichDocRef doc = markdownToRichDoc(markdown);
  help.cardLayout = layoutRichText(*doc, makeViewLayoutContext(app, fontSize(*app.ui)), textWidth, {});
  help.cardTopic = topic;
  help.cardWidth = textWidth;
}

// Tries the right of the control, then its left, then below it near the pointer. At scale 1 in a
// window 1000 wide, a 380 card for a control at x 700 and 100 wide would start at 810 and end at
// 1190, past 996, so it goes to 700 - 10 - 380 = 310.
Rect placeCard(const UiContext& ui, const Rect& anchor, double cardWidth, double cardHeight) {
  const double s = ui.scale;
  double x = anchor.x + anchor.w + 10 * s;
  double y = anchor.y - 4 * s;
  if (x + cardWidth > ui.windowW - 4 * s) {
    x = anchor.x - 10 * s - cardWidth;
    if (x < 4 * s) {
      x = std::clamp(ui.pointerX + 12 * s, 4 * s, std::max(4 * s, ui.windowW - cardWidth - 4 * s));
      y = anchor.y + anchor.h + 6 * s;
    }
  }
  // The inner max keeps the upper bound from dropping under the lower one, which std::clamp does
  // not allow. A card taller than the window therefore sits at the top margin and runs off the
  // bottom.
  y = std::clamp(y, 4 * s, std::max(4 * s, ui.windowH - cardHeight - 4 * s));
  return {x, y, cardWidth, cardHeight};
}

}  // namespace

// The manual is fetched from the app on each call, so labels start to resolve once it has loaded,
// without installing the hook again.
int32_t helpTopicHook(const std::string& prefix, const std::string& label, const HelpLabelsEnv& env) {
  if (!env.app) return -1;
  const HelpState& help = helpOf(*env.app);
  if (!help.helpBook) return -1;
  return findLabelPage(help.helpBook.get(), prefix, label);
}

void recordHelpLabel(const std::string& prefix, const std::string& label, HelpLabelsEnv& env) {
  std::string line = prefix + "\t";
  // A raw line break would split one label over two records of the line-based file.
  for (char c : label) {
    if (c == '\n') line += "\\n";
    else line += c;
  }
  // The line goes into the set before it is written, so a failed write is not tried again. The set
  // lives in memory, so a new run can append the same lines once more.
  if (!env.written.insert(line).second) return;
  appendLabelLine(env.path, line);
}

void setupHelp(AppContext& app) {
  HelpState& help = helpOf(app);
  // Both conditions guard against a second load: the manual may be there already or still on its
  // way.
  if (!help.helpBook && !help.helpLoadRequested) requestHelpLoad(app);
  if (!app.ui) return;
  // Each lambda holds a share of the environment, which thus lives as long as a hook does. It
  // keeps a plain pointer to the app, so the app must outlive the hooks.
  auto env = std::make_shared<HelpLabelsEnv>();
  env->app = &app;
  const char* labels = std::getenv("MIRSEL_HELP_LABELS");
  env->path = labels ? labels : "";
  app.ui->helpLookup = [env](const std::string& prefix, const std::string& label) {
    return helpTopicHook(prefix, label, *env);
  };
  if (env->path.empty()) {
    app.ui->widgetReport = nullptr;
    return;
  }
  env->written.reserve(kLabelsSetCapacity);
  app.ui->widgetReport = [env](const std::string& prefix, const std::string& label) {
    recordHelpLabel(prefix, label, *env);
  };
}

void handleHelpKey(AppContext& app) {
  UiContext& ui = *app.ui;
  if (!keyPressed(ui, Key::f1)) return;
  consumeKey(ui, Key::f1);
  // The controls under the pointer are only known once they have drawn: a pointer moved in the same
  // frame as the press would otherwise open the page of the control it left.
  helpOf(app).keyPressed = true;
}

void openHelpForKey(AppContext& app) {
  HelpState& help = helpOf(app);
  if (!help.keyPressed || !app.ui) return;
  // Cleared before anything opens, so one press acts once.
  help.keyPressed = false;
  UiContext& ui = *app.ui;
  app.redrawRequested = true;  // the help opened after this frame drew comes in the next one
  const int32_t topic = helpTopicUnderPointer(ui);
  if (topic >= 0) {
    if (ui.popupId != 0) closePopup(ui);
    openHelp(app, topic);
    return;
  }
  // With no page under the pointer F1 toggles the help, but it closes it just when the help is
  // placed as a panel and that panel is showing; otherwise it opens the help without naming a
  // page.
  if (app.settings.helpPlace == kHelpPlacePanel && isPanelShowing(app, kHelpTab)) closeHelp(app);
  else openHelp(app, -1);
}

void drawHelpCard(AppContext& app) {
  if (!app.ui || !app.ui->canvas) return;
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  // Reset first, so that each early return below leaves no card recorded as shown.
  help.cardShown = -1;
  const int32_t topic = ui.helpIndex;
  if (!cardWanted(app, help, topic)) return;
  const HelpPage& page = help.helpBook->pages[size_t(topic)];
  if (page.image.empty() && page.summary.empty()) return;

  const double s = ui.scale;
  // Leaves 8 scaled units free on both sides of a narrow window: at scale 2 and 700 wide, min(760,
  // 668) gives 668, and the text gets 668 - 48 = 620.
  const double cardWidth = std::min(kCardMaxWidth * s, ui.windowW - 16 * s);
  const double pad = 12 * s;
  const double textW = cardWidth - 2 * pad;
  layOutCardBody(app, help, topic, page, textW);
  const double titleSize = std::round(1.08 * fontSize(ui));
  const double small = smallFontSize(ui);
  const double titleLine = ui.boldFont ? lineHeight(*ui.boldFont, titleSize) : titleSize * 1.2;
  const double smallLine = ui.font ? lineHeight(*ui.font, small) : small * 1.2;
  const double header = titleLine + 6 * s;
  const double footer = smallLine + 8 * s;
  // The body has to be laid out before this sum, as its height comes from the layout. Header and
  // footer hold one line plus their gaps, which is why the title is shortened to fit the width
  // below.
  const double cardHeight = pad + header + help.cardLayout.height + footer + 0.5 * pad;
  const Rect card = placeCard(ui, ui.helpRect, cardWidth, cardHeight);

  clearTooltip(ui);
  help.cardShown = topic;
  // Automation finds the card, and the page it stands for, in the widget report.
  if (ui.widgetRectReport) ui.widgetRectReport("help card", page.ids.empty() ? page.title : page.ids.front(), card);
  Canvas& canvas = *ui.canvas;
  // The caller's layer is put back at the end, so that later drawing does not land on the card's
  // layer.
  const int32_t layer = canvasLayer(canvas);
  setCanvasLayer(canvas, kCardLayer);
  const double radius = 2 * cornerRadius(ui);
  drawShadow(canvas, card, radius, 10 * s, withAlpha(ui.theme.shadow, 0.28));
  fillRoundRect(canvas, card, radius, ui.theme.panelBg);
  strokeRoundRect(canvas, card, radius, 1, ui.theme.divider);
  fillRoundRect(canvas, {card.x, card.y, card.w, 4 * s}, 2 * s, ui.theme.accent);
  const std::string title = ellipsize(ui, page.title, textW, titleSize);
  const double titleAscent = uiAscent(app, FontFace::bold, titleSize);
  drawTextAt(ui, title, card.x + pad, card.y + pad + titleAscent, ui.theme.text, titleSize, 1);
  const double bodyY = card.y + pad + header;
  for (const LaidBand& band : help.cardLayout.bands)
    for (const DrawItem& item : band.drawItems) drawItemView(app, item, card.x + pad, bodyY + band.y);
  // Counted up from the bottom edge, this puts the baseline one small line plus 4 scaled units
  // under the body, so the divider falls 4 units below the body's end.
  const double footerBaseline = card.y + card.h - 0.5 * pad - 4 * s;
  fillRect(canvas, {card.x + pad, footerBaseline - smallLine, textW, 1}, ui.theme.divider);
  drawTextAt(ui, "F1  more in Help", card.x + pad, footerBaseline - 2 * s, ui.theme.textMuted, small, 0);
  setCanvasLayer(canvas, layer);
}

}  // namespace mirsel
