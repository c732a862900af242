/*
 * Draws the form that creates a text or edits an existing one, working directly on the
 * TextToolState that it shares with the tool in the view. textForm first decides whether the form
 * has just been opened, which refreshes the fonts and may load the selected text, and then draws
 * the rows from top to bottom. The value editingId separates the two uses: zero means a new text,
 * anything else an edit in progress. The footer comes last and either creates the text or closes
 * the form.
 */
#include "panels/textform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/texttoolkeys.h"
#include "document/document.h"
#include "document/objects.h"
#include "fonts/registry.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "postui/fontpreview.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/searchlist.h"
#include "ui/texteditor.h"
#include "ui/widgets.h"
#include "views/texttool.h"

namespace mirsel {

namespace {

// Used both to draw the box and to give it the focus; the two must match or the keyboard would go
// nowhere.
constexpr const char* kTextFormBoxId = "texttext";

// The form's first frame after opening: the fonts are read again, a single selected text is
// opened for editing (else the box takes the keyboard), and a family that is not installed gives
// way to the default one.
void textFormOpening(AppContext& app, FontRegistry& reg) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  rescanFonts(reg);
  // An edit already under way or a pending box is left alone, so opening the form does not replace
  // it.
  if (t.editingId == 0 && !t.pendingBox) {
    std::vector<DocObject> texts;
    if (app.document)
      for (const DocObject& o : selectedObjects(*app.document))
        if (o->kind == ObjKind::text) texts.push_back(o);
    // With two or more texts selected it is not clear which one is meant, so the form starts as
    // for a new text.
    if (texts.size() == 1) {
      editTextObject(app, texts.front());
      setFocus(ui, 0);
    } else {
      setFocus(ui, widgetId(ui, kTextFormBoxId));
    }
  }
  // Runs after the selected text was loaded, because that can bring in a family that is not
  // installed.
  if (t.fontFamily.empty() || !hasFontFamily(reg, t.fontFamily)) t.fontFamily = defaultFontFamily(reg);
}

void textBoxRow(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  TextEditor& editor = textToolEditor(app);
  // The box grows with the text between two and five lines: one line gets the height of two, eight
  // lines the height of five.
  const double lines = double(std::clamp<size_t>(editor.lines.size(), 2, 5));
  const double h = lines * std::round((smallFontSize(ui) + 1) * 1.45) + 12 * s;
  RowScope row(ui, h, {70 * s, -1});
  label(ui, "Text");
  const Rect box = nextRect(ui, h, 0);
  app.textTool.formFieldId = widgetId(ui, kTextFormBoxId);
  textEditor(ui, kTextFormBoxId, editor, box, *ui.font, {}, 0, false, true, false);
  noteWidget(ui, "Text box", box);
}

// The family names in their own faces: a preview that had to wait for this frame's load budget asks
// the UI for another frame.
SearchFontFn familyPreviewFont(AppContext& app) {
  // One stamp for the whole frame, shared by all previews requested through this function. The
  // returned function refers to app, so it must not outlive it.
  const uint32_t stamp = uint32_t(app.ui->frame) + 1;
  return [&app, stamp](const std::string& family) -> GlyphAtlasPtr {
    const FontPreview p = fontPreviewAtlas(family, stamp);
    if (p.deferred) {
      app.ui->redraw = true;
      app.redrawRequested = true;
    }
    return p.atlas;
  };
}

void fontRow(AppContext& app, FontRegistry& reg) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  textToolEditor(app);
  RowScope row(ui, rowHeight(ui), {70 * ui.scale, -1});
  label(ui, "Font");
  if (reg.families.empty()) {
    label(ui, "No fonts found", 0, 0, TextTone::muted);
    return;
  }
  const std::vector<std::string>& recentAll = app.settings.recentFonts;
  // The stored count is limited to the list's length, since the range copied below would otherwise
  // run past its end: a count of 8 with 5 names gives 5.
  const size_t recentCount = size_t(std::clamp<int64_t>(app.settings.recentFontCount, 0, int64_t(recentAll.size())));
  const std::vector<std::string> recent(recentAll.begin(), recentAll.begin() + std::ptrdiff_t(recentCount));
  const Rect rect = nextRect(ui, rowHeight(ui), 0);
  TextFormValues& f = textFormValues(app);
  searchCombo(ui, widgetId(ui, "fontcombo"), t.fontFamily, reg.families, recent, f.fontSearch, rect, f.fontPreview,
              "Search fonts", false, familyPreviewFont(app));
  noteWidget(ui, "fontcombo", rect);
}

void missingFontNotice(AppContext& app) {
  const TextToolState& t = app.textTool;
  // Shown while an edited text still has the family it started with; as soon as another one is
  // picked, the warning has served its purpose and goes.
  if (t.editingId == 0 || t.missingFont.empty() || t.fontFamily != t.startFamily) return;
  reportedNotice(*app.ui, "The font \"" + t.missingFont +
                 "\" is not on this computer. The text keeps its letters, but any change to it redraws them in " +
                 t.fontFamily + ". Install the font, or pick another one.",
             Icon::warning);
}

void styleRows(AppContext& app) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    checkbox(ui, "Bold", t.bold);
    checkbox(ui, "Italic", t.italic);
  }
  if (textFaceMissing(t.fontFamily, t.bold, t.italic))
    reportedExplanation(ui, "This family has no such face installed; the closest one is used.");
}

// The stored number is limited to the three alignments before the cast, so a value out of range
// cannot become an unknown one.
TextAlign textFormAlign(int32_t align) { return TextAlign(std::clamp(align, 0, 2)); }

// A new alignment moves the anchor along the curve only while it sits where the old one put it.
void alignRow(AppContext& app) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  int32_t align = int32_t(textFormAlign(t.align));
  const int32_t before = align;
  if (!comboRow(ui, "Align", align, {"Left", "Centre", "Right"}, 70 * ui.scale) || align == before) return;
  t.align = align;
  // The comparison needs the old alignment, as it asks whether the anchor is still at that one's
  // default place. If so, it moves to the default place of the new alignment; an anchor dragged or
  // typed elsewhere stays. The tolerance absorbs rounding.
  if (t.onCurve && std::fabs(t.curvePos - curveAnchorPos(t.curve, textFormAlign(before))) <= 1e-6)
    t.curvePos = curveAnchorPos(t.curve, textFormAlign(align));
}

void curveButtons(AppContext& app) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  const double s = ui.scale;
  const std::string follow = "Follow selected vector", straight = "Straight text";
  const double wFollow = textWidth(ui, follow, 0, 0) + 24 * s, wStraight = textWidth(ui, straight, 0, 0) + 24 * s;
  // The buttons share a row if both texts fit with their padding. With widths of 150 and 100 and a
  // spacing of 6 they need 256; at 240 they are stacked.
  const bool oneRow = wFollow + spacing(ui) + wStraight <= layoutRemainingWidth(ui);
  bool followClicked = false, straightClicked = false;
  if (oneRow) {
    RowScope row(ui, rowHeight(ui), {wFollow, wStraight});
    followClicked = button(ui, follow);
    straightClicked = button(ui, straight, ButtonKind::normal, Icon::none, 0, !t.onCurve);
  } else {
    {
      RowScope row(ui, rowHeight(ui), {-1});
      followClicked = button(ui, follow);
    }
    RowScope row(ui, rowHeight(ui), {-1});
    straightClicked = button(ui, straight, ButtonKind::normal, Icon::none, 0, !t.onCurve);
  }
  if (followClicked) followSelectedVector(app);
  // Just the flag is cleared; the curve, offset and position keep their values.
  if (straightClicked && t.onCurve) t.onCurve = false;
}

void curveRows(AppContext& app) {
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  separator(ui);
  label(ui, "Text on curve", 0, 0, TextTone::normal, true);
  curveButtons(app);
  // Stands before the test of onCurve, so the hint also shows while a straight text is waiting for
  // its first curve.
  if (t.pickCurve) reportedExplanation(ui, "Click the vector the text should follow (Esc: cancel).");
  if (!t.onCurve) return;
  label(ui,
        "Baseline: vector with " + std::to_string(t.curve.verts.size()) + " nodes" + (t.curve.closed ? " (closed)" : ""),
        0, 0, TextTone::muted);
  const double w = 120 * ui.scale;
  lengthField(app, "Offset from curve", t.curveOffset, -10000, 10000, 2, w, 0, 0);
  lengthField(app, "Position on curve", t.curvePos, -100000, 100000, 2, w, 0, 0);
  reportedExplanation(ui,
                      "Drag the round grabber under the text to slide it along the curve. Align chooses which part of "
                      "the text sits at the grabber.");
}

}  // namespace

TextFormValues& textFormValues(AppContext& app) { return panelsOf(app).textForm; }

// Plain text never counts as missing a face. Bold and italic together need a face that is both;
// having the two separately is not enough.
bool textFaceMissing(const std::string& family, bool bold, bool italic) {
  if (!bold && !italic) return false;
  const AvailableStyles styles = availableStyles(fontRegistry(), family);
  if (bold && italic) return !styles.boldItalic;
  return bold ? !styles.bold : !styles.italic;
}

bool textForm(AppContext& app) {
  if (!app.ui || app.formKind != FormKind::text) return false;
  UiContext& ui = *app.ui;
  TextToolState& t = app.textTool;
  TextFormValues& f = textFormValues(app);
  FontRegistry& reg = fontRegistry();
  // The form counts as newly opened when it was drawn neither in the previous frame nor earlier in
  // this one. Last drawn in 41, frame 42 carries on, while frame 45 runs the opening again. The
  // frame number is stored after this test, as storing it before would hide the gap.
  if (f.lastDrawnFrame != ui.frame - 1 && f.lastDrawnFrame != ui.frame) textFormOpening(app, reg);
  else ensureFontsScanned(reg);
  f.lastDrawnFrame = ui.frame;

  if (t.editingId == 0) formHelpButton(app, "Create Text", "Click in the view, then type.");
  else formHelpButton(app, "Edit Text", "Type in the view or in the box.");
  textBoxRow(app);
  fontRow(app, reg);
  missingFontNotice(app);
  styleRows(app);
  lengthField(app, "Height", t.size, 0.1, 10000, 3, 70 * ui.scale, 0, 0);
  alignRow(app);
  numberRow(ui, "Char spacing", t.charSpacing, 10, 500, 5, 1, "%", 100 * ui.scale);
  numberRow(ui, "Line spacing", t.lineSpacing, 10, 500, 5, 1, "%", 100 * ui.scale);
  checkbox(ui, "Weld overlapping letters", t.weld);
  if (t.weld)
    reportedExplanation(ui, "One merged outline for toolpaths and modeling; the text itself stays editable.");
  curveRows(app);

  // Read once, so that the button's caption and both tests below agree even if creating a text
  // changes editingId.
  const bool editing = t.editingId != 0;
  const FormFooter footer = formCloseButton(app, editing ? "Done" : "Create", true, false);
  // Create with an empty text does nothing, and the form stays open; Done closes it without
  // creating anything.
  if (footer.primaryClicked && !editing && !t.text.empty()) createTextAtPosition(app);
  if ((footer.primaryClicked && editing) || footer.closeClicked) closeForm(app);
  return true;
}

}  // namespace mirsel
