// The form frame: the kind table for every byte, the dispatch of the open form with the help
// section in force, the header with and without a help topic, the footer, and F1 over a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/operation.h"
#include "panels/formframe.h"
#include "panels/uiscopes.h"
#include "panels_fixture.h"
#include "state/dock.h"
#include "state/viewhelpers.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Checks the panel form code against expectations written out by hand, so a change to the kind
// table or to a form's wording has to be made here as well. The first tests call the lookup and
// dispatch functions directly and read the results from app. The header, footer and row tests
// store a drawing in draw, let frame() run it, and then find the drawn texts with rectOf to aim
// pointer events at them. Those drawings and the help callbacks capture locals by reference, so
// each case puts its own in place before its first frame.
struct KindRow {
  int kind;
  FormFamily family;
  const char* title;
  const char* help;
};

// The form kinds as the user meets them: who draws each form, its title and its help section.
const std::vector<KindRow>& kindRows() {
  // One row for each kind from 2 to 64 except 20. The rows may stand in any order because the test
  // files them by kind, but a kind given twice would silently keep the later row.
  static const std::vector<KindRow> rows = {
      {2, FormFamily::drawing, "Draw Rectangle", "drawing"},     {3, FormFamily::drawing, "Draw Circle", "drawing"},
      {4, FormFamily::drawing, "Draw Ellipse", "drawing"},       {5, FormFamily::drawing, "Draw Polygon", "drawing"},
      {6, FormFamily::drawing, "Draw Star", "drawing"},          {7, FormFamily::drawing, "Draw Polyline", "drawing"},
      {8, FormFamily::drawing, "Create Text", "drawing"},        {9, FormFamily::drawing, "Move Selection", "drawing"},
      {10, FormFamily::drawing, "Scale Selection", "drawing"},   {11, FormFamily::drawing, "Rotate Selection", "drawing"},
      {12, FormFamily::drawing, "Mirror Selection", "drawing"},  {13, FormFamily::drawing, "Align Vectors", "drawing"},
      {14, FormFamily::drawing, "Array Copy", "drawing"},        {15, FormFamily::drawing, "Circular Array Copy", "drawing"},
      {16, FormFamily::drawing, "Offset Vectors", "drawing"},    {17, FormFamily::drawing, "Measure", "drawing"},
      {18, FormFamily::own, "Create Shape", "modeling"},         {19, FormFamily::own, "Import 3D Model", "modeling"},
      {21, FormFamily::toolpath, "Profile Toolpath", "profile"}, {22, FormFamily::toolpath, "Pocket Toolpath", "pocket"},
      {23, FormFamily::toolpath, "Drilling Toolpath", "drill"},  {24, FormFamily::toolpath, "V-Carve / Engraving Toolpath", "vcarve"},
      {25, FormFamily::toolpath, "Quick Engrave", "engrave"},    {26, FormFamily::toolpath, "3D Roughing Toolpath", "rough-3d"},
      {27, FormFamily::toolpath, "3D Finishing Toolpath", "finish-3d"}, {28, FormFamily::own, "Save Toolpaths", "save-toolpaths"},
      {29, FormFamily::own, "Preview Toolpaths", "preview"},     {30, FormFamily::drawing, "Fillet Corners", "fillet"},
      {31, FormFamily::toolpath, "Fluting Toolpath", "fluting"}, {32, FormFamily::toolpath, "Prism Carving", "prism"},
      {33, FormFamily::toolpath, "Inlay Toolpath", "inlay"},     {34, FormFamily::drawing, "Trace Image", "drawing"},
      {35, FormFamily::own, "Two Rail Sweep", "modeling"},       {36, FormFamily::own, "Extrude", "modeling"},
      {37, FormFamily::toolpath, "Texture Toolpath", "texture"}, {38, FormFamily::drawing, "Dimension", "drawing"},
      {39, FormFamily::drawing, "Nesting", "drawing"},           {40, FormFamily::own, "Component from Image", "modeling"},
      {41, FormFamily::own, "Sculpting", "modeling"},            {42, FormFamily::component, "Component Size", "modeling"},
      {43, FormFamily::component, "Move Components", "modeling"}, {44, FormFamily::component, "Align Components", "modeling"},
      {45, FormFamily::component, "Rotate Components", "modeling"}, {46, FormFamily::component, "Mirror Components", "modeling"},
      {47, FormFamily::component, "Cut Component by Vectors", "modeling"}, {48, FormFamily::toolpath, "Laser Cut", "laser-cut"},
      {49, FormFamily::toolpath, "Laser Fill", "laser-fill"},    {50, FormFamily::toolpath, "Laser Picture", "laser-picture"},
      {51, FormFamily::toolpath, "Edge Form Toolpath", "edge-form"}, {52, FormFamily::toolpath, "Moulding Toolpath", "moulding"},
      {53, FormFamily::own, "Rope", "modeling"},                 {54, FormFamily::toolpath, "Thread Milling Toolpath", "thread-mill"},
      {55, FormFamily::toolpath, "Chamfer Toolpath", "chamfer"}, {56, FormFamily::toolpath, "Photo V-Carve", "photo-vcarve"},
      {57, FormFamily::drawing, "Smooth Vectors", "drawing"},    {58, FormFamily::component, "Smooth Components", "modeling"},
      {59, FormFamily::drawing, "Avoid Area", "drawing"},        {60, FormFamily::component, "Reduce Height", "modeling"},
      {61, FormFamily::drawing, "Draw Freehand", "freehand"},    {62, FormFamily::drawing, "Smart Cut", "smartcut"},
      {63, FormFamily::own, "Tabs", "modeling"},                 {64, FormFamily::component, "Fade Components", "modeling"},
  };
  return rows;
}

// Adds nothing to PanelsTest; it gives these tests a suite name of their own.
class FormFrame : public PanelsTest {};

TEST_F(FormFrame, EveryByteHasItsFamilyTitleAndHelpSection) {
  // Indexed by kind, with 65 places for kinds 0 to 64. Kinds without a row stay null, which is how
  // 0, 1 and 20 come to be expected as family none. A row for kind 65 would write past the end, so
  // this size and the other bounds of 65 must grow with the table.
  std::vector<const KindRow*> byKind(65, nullptr);
  for (const KindRow& r : kindRows()) byKind[size_t(r.kind)] = &r;
  // Goes through all 256 byte values, not just the named kinds, so the lookup must also answer for
  // 65 to 255, where no form exists.
  for (int k = 0; k < 256; ++k) {
    const FormKindInfo& info = formKindInfo(FormKind(k));
    const KindRow* want = k < 65 ? byKind[size_t(k)] : nullptr;
    SCOPED_TRACE("kind " + std::to_string(k));
    if (!want) {
      EXPECT_EQ(info.family, FormFamily::none);
      continue;
    }
    EXPECT_EQ(info.family, want->family);
    EXPECT_STREQ(info.title, want->title);
    EXPECT_STREQ(info.help, want->help);
  }
  // The toolpath editor's kinds are exactly the operation kinds of the project commands.
  const FormKindSet toolpaths = formFamilyKinds(FormFamily::toolpath);
  // Compares in both directions: a toolpath form that is no operation kind fails, and so does an
  // operation kind drawn by another family. Kind 21 must be in both, kind 18 in neither.
  for (int k = 0; k < 65; ++k) EXPECT_EQ(kindInSet(toolpaths, toFormKind(k)), isOperationKind(k)) << k;
}

TEST_F(FormFrame, OpenFormGoesToItsDrawerUnderItsHelpSection) {
  std::vector<std::pair<int, std::string>> calls;
  // Every kind gets a drawer, even 0, 1 and 20, so that a false result for those comes from their
  // family and not from a lack of something to call. k is captured by value because each drawer
  // has to report its own kind after the loop has moved on.
  for (int k = 0; k < 65; ++k)
    setFormDrawer(app, toFormKind(k), [&calls, k](AppContext& a) {
      // The label is copied while the drawer runs, which shows the help section in force at that
      // moment, not the one left after the dispatch returns.
      calls.push_back({k, a.ui->contextLabel});
      return true;
    });
  for (int k = 0; k < 65; ++k) {
    SCOPED_TRACE("kind " + std::to_string(k));
    // Without this the count below would include calls from earlier kinds.
    calls.clear();
    app.formKind = toFormKind(k);
    const FormKindInfo& info = formKindInfo(app.formKind);
    const bool drawn = drawOpenForm(app);
    if (info.family == FormFamily::none) {
      // 0, 1 and 20: the tab draws its panels.
      EXPECT_FALSE(drawn);
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_TRUE(drawn);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, k);
    // Component forms are expected under the one section "modeling" whatever their own entry says;
    // the others use the section of their table entry.
    const std::string want = info.family == FormFamily::component ? "modeling" : info.help;
    EXPECT_EQ(calls[0].second, want);
    // Comes after the checks on calls, since this is a second request to draw the same form and
    // may run the drawer again.
    EXPECT_EQ(drawDrawingToolForm(app), info.family == FormFamily::drawing);
  }
  // A kind whose form is not drawn here leaves the tab its panels.
  setFormDrawer(app, FormKind::profile, {});
  // This kind had a drawer in the loop above; the empty function has replaced it, so the refusal
  // now comes from the missing drawer and not from the family.
  app.formKind = FormKind::profile;
  EXPECT_FALSE(drawOpenForm(app));
}

// A form set from within a tab must be remembered as that tab's form. A drawingTab of -1 means
// that no tab is being drawn, and then neither a tab nor a form is recorded.
TEST_F(FormFrame, SettingTheKindWhileATabIsDrawnRecordsThatTab) {
  struct Case {
    const char* what;
    int32_t drawingTab;
    int32_t wantTab;
  };
  const std::vector<Case> cases = {
      {"the Toolpaths tab in the right dock", 4, 4},
      {"the Drawing tab on the left", 0, 0},
      {"no tab being drawn (a menu command)", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh layout: the last one expects lastShownTab to be -1 although
    // the case before it recorded tab 0.
    resetDockLayout(app);
    app.drawingTab = c.drawingTab;
    setFormKind(app, FormKind::pocket);
    EXPECT_EQ(app.formKind, FormKind::pocket);
    EXPECT_EQ(app.lastShownTab, c.wantTab);
    EXPECT_EQ(app.lastShownForm, c.wantTab < 0 ? FormKind::none : FormKind::pocket);
    app.formKind = FormKind::none;
    // Cleared by hand so that the pocket form recorded by one case cannot be taken for the result
    // of the next; the last case expects none.
    app.lastShownForm = FormKind::none;
  }
}

TEST_F(FormFrame, HeaderHasTheHelpButtonOnlyWithATopic) {
  const std::string longTitle = "A rather long form title that cannot fit beside the help button at all";
  struct Case {
    const char* what;
    bool lookup;
    int32_t topic;
    std::string title;
    bool button;
    int lines;
  };
  const std::vector<Case> cases = {
      {"no manual loaded", false, -1, "Profile Toolpath", false, 1},
      {"no topic for the title", true, -1, "Profile Toolpath", false, 1},
      {"a topic", true, 17, "Profile Toolpath", true, 1},
      {"a long title beside the button", true, 4, longTitle, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at -2 because -1 already stands for "no topic". A value still at -2 proves that the
    // help was not opened at all, not even with -1.
    int32_t opened = -2;
    std::vector<std::pair<std::string, std::string>> asked;
    panelHooks().openHelp = [&opened](AppContext&, int topic) { opened = topic; };
    // Drops the lookup of the case before, which refers to that case's asked vector, and leaves
    // the first case with no lookup at all.
    ui->helpLookup = {};
    if (c.lookup)
      ui->helpLookup = [&asked, topic = c.topic](const std::string& section, const std::string& label) {
        asked.push_back({section, label});
        return topic;
      };
    ui->contextLabel = "profile";
    draw = [&] {
      ui->contextLabel = "profile";
      formHelpButton(app, c.title, "Cuts along the vectors.");
    };
    frame();
    const Rect title = rectOf(c.title);
    const Rect col = column();
    if (c.lookup) {
      ASSERT_FALSE(asked.empty());
      // Only the first question is compared, as the lookup may be asked more than once while the
      // frame is drawn.
      EXPECT_EQ(asked.front(), (std::pair<std::string, std::string>{"profile", c.title}));
    }
    const double s = ui->scale;
    if (c.button) {
      // The title leaves the button's cell free; the row grows by one heading line per line.
      EXPECT_LE(title.x + title.w, col.x + col.w - 26 * s + 0.5);
      const double lh = lineHeight(*bold, headingSize(*ui));
      const double want = c.lines == 1 ? itemHeight(*ui) + 4 * s : c.lines * lh + 4 * s;
      if (c.lines > 1) {
        EXPECT_GT(title.h, itemHeight(*ui) + 4 * s);
      } else {
        EXPECT_DOUBLE_EQ(title.h, want);
      }
      // The button, right of the title and level with its row, opens the help at the topic.
      clickAt(col.x + col.w - 13 * s, title.y + title.h / 2);
      EXPECT_EQ(opened, c.topic);
    } else {
      EXPECT_DOUBLE_EQ(title.h, itemHeight(*ui) + 4 * s);
      // Clicks where the button would be: 13 units in from the right edge is the middle of its
      // 26-unit cell. With no topic nothing there may react.
      clickAt(col.x + col.w - 13 * s, title.y + title.h / 2);
      EXPECT_EQ(opened, -2);
    }
  }
}

TEST_F(FormFrame, FooterPrimaryLeftCloseRight) {
  struct Case {
    const char* what;
    bool hasPrimary, disabled;
    bool leftClicks;
  };
  const std::vector<Case> cases = {
      {"a primary action", true, false, true},
      {"a disabled primary action", true, true, false},
      {"no primary action: an empty left cell", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormFooter result;
    draw = [&] {
      const FormFooter f = formCloseButton(app, "Calculate", c.hasPrimary, c.disabled);
      // Gathered with |= because a click is spread over several frames and the footer reports it
      // in just one of them; plain assignment would let a later frame wipe it out.
      result.primaryClicked |= f.primaryClicked;
      result.closeClicked |= f.closeClicked;
    };
    frame();
    const Rect close = rectOf("Close");
    const Rect col = column();
    // "Close" holds the right half.
    EXPECT_GE(close.x, col.x + col.w / 2 - 1);
    // A disabled primary action is still shown; only a missing one leaves its text out.
    EXPECT_EQ(shown.count("Calculate") > 0, c.hasPrimary);
    result = {};
    // A quarter of the way across is the middle of the left half. The spot is worked out from the
    // column and the height of "Close" because the last case has no "Calculate" to aim at.
    clickAt(col.x + col.w / 4, close.y + close.h / 2);
    EXPECT_EQ(result.primaryClicked, c.leftClicks);
    EXPECT_FALSE(result.closeClicked);
    result = {};
    click("Close");
    EXPECT_TRUE(result.closeClicked);
    EXPECT_FALSE(result.primaryClicked);
  }
}

TEST_F(FormFrame, F1OverARowGivesItsSectionAndLabelTopic) {
  const std::vector<std::pair<std::string, std::string>> topics = {
      {"profile", "Cut depth"}, {"profile", "Start depth"}, {"pocket", "Cut depth"}};
  // Gives the index in topics as the topic number, so "Cut depth" is 0 under "profile" but 2 under
  // "pocket". The same label must therefore be told apart by its section.
  ui->helpLookup = [&topics](const std::string& section, const std::string& label) {
    for (size_t i = 0; i < topics.size(); ++i)
      if (topics[i].first == section && topics[i].second == label) return int32_t(i);
    return int32_t(-1);
  };
  double start = 1, cut = 5;
  for (const std::string section : {"profile", "pocket"}) {
    SCOPED_TRACE(section);
    draw = [&] {
      ui->contextLabel = section;
      numberRow(*ui, "Start depth", start, 0, 100, 1, 3, "mm", 100);
      numberRow(*ui, "Cut depth", cut, 0, 100, 1, 3, "mm", 100);
    };
    frame();
    const Rect r = rectOf("Cut depth");
    frame({uitest::moveTo(r.x + 5, r.y + r.h / 2)});
    // Draws once more with the pointer already resting on the row before the topic is asked for.
    frame();
    EXPECT_EQ(helpTopicUnderPointer(*ui), section == "profile" ? 0 : 2);
    const Rect st = rectOf("Start depth");
    frame({uitest::moveTo(st.x + 5, st.y + st.h / 2)});
    frame();
    // "Start depth" of the Pocket form has no topic.
    EXPECT_EQ(helpTopicUnderPointer(*ui), section == "profile" ? 1 : -1);
  }
}

TEST_F(FormFrame, ScopesLeaveTheStacksBalancedWhenACommandRaises) {
  const size_t ids = ui->idStack.size();
  draw = [&] {
    // Measured inside the drawing, since frame() may have layouts of its own open around it; the
    // id stack is compared outside, before and after the whole frame.
    const size_t layouts = ui->layoutStack.size();
    try {
      IdScope id(*ui, "form");
      LayoutScope box(*ui, {0, 0, 100, 100});
      RowScope row(*ui, 24, {-1, -1});
      // Leaves the block with all three scopes open. Their destructors run in reverse order, row,
      // box, then id, before the handler is entered, so the checks after it see what they left
      // behind.
      throw std::runtime_error("the command failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ui->layoutStack.size(), layouts);
    // Equal depth alone would not show a row mode left on the surrounding layout, so the mode is
    // checked as well.
    EXPECT_EQ(currentLayout(*ui).mode, LayoutMode::column);
  };
  frame();
  EXPECT_EQ(ui->idStack.size(), ids);
}

}  // namespace
}  // namespace mirsel
