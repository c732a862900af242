/*
 * Checks how lengths and feed rates kept in millimetres are shown, typed and stepped in the user's
 * units, how linked size fields follow one another, and which dock tabs count as visible. Tests of
 * plain functions fill an AppContext by hand and compare with worked values or with text formatted
 * by a Python process. Tests on the UnitFields fixture draw real fields frame by frame and feed
 * them mouse and key events through a UI context shared with the app. There a field has to be
 * drawn once before focusLast can click it, because the click point comes from the last widget's
 * rectangle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/ui_fixture.h"
#include "support/ui/widget_helpers.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "testutil.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Python's '%.*f' with trailing zeros and point stripped: the oracle of the unit texts.
std::string pythonFixed(double x, int decimals) {
  // 17 significant digits are enough for a double to survive the trip through text, so Python
  // formats exactly the same value as the C++ side.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  // Zeros are stripped only when the text has a point, so 1000 stays 1000 and does not shrink to
  // 1. A result of -0 is turned into 0.
  return test::run({"/usr/bin/python3", "-c",
                    "s=\"%.*f\" % (" + std::to_string(decimals) + ", " + buf +
                        "); s=s.rstrip(\"0\").rstrip(\".\") if \".\" in s else s; print(\"0\" if s==\"-0\" else s, end=\"\")"});
}

TEST(Units, TextsAgainstPython) {
  AppContext app;
  EXPECT_EQ(formatUserLength(app, 25.4, 2), "25.4 mm");
  EXPECT_EQ(formatUserLength(app, 25.4, 2), pythonFixed(25.4, 2) + " mm");
  app.settings.inches = true;
  EXPECT_EQ(formatUserLength(app, 25.4, 2), "1 in");
  // Inches get two more decimals than the millimetres asked for: 2 becomes 4, so 1 mm reads
  // 0.0394. A request for 6 stays at 6, as the formatLengthIn check below shows.
  EXPECT_EQ(formatUserLength(app, 1, 2), "0.0394 in");
  EXPECT_EQ(formatUserLength(app, 1, 2), pythonFixed(1 / 25.4, 4) + " in");
  EXPECT_EQ(formatLengthIn(12.7, true, 0), "0.5 in");
  EXPECT_EQ(formatLengthIn(1, true, 6), pythonFixed(1 / 25.4, 6) + " in");
  EXPECT_EQ(unitSuffix(app), "in");
  EXPECT_DOUBLE_EQ(fromUserUnits(app, 2), 50.8);
  struct Case {
    FeedUnits units;
    double rate;
    const char* text;
  } speeds[] = {{FeedUnits::inchPerMin, 1000, "39.4 inch/min"}, {FeedUnits::mmPerMin, 1000, "1000 mm/min"},
                {FeedUnits::inchPerSec, 1000, "0.66 inch/sec"}, {FeedUnits::mmPerSec, 1000, "16.7 mm/sec"}};
  // Both arrays are indexed by feedUnitsIndex, so their order has to match it: mm/min, mm/sec,
  // inch/min, inch/sec. The factors divide a rate in mm/min; 1524 is 25.4 * 60, and 1000 / 1524 =
  // 0.656 prints as 0.66 with 2 decimals.
  const int textDecimals[4] = {0, 1, 1, 2};
  const double factors[4] = {1, 60, 25.4, 1524};
  for (const Case& c : speeds) {
    app.settings.speedUnits = c.units;
    EXPECT_EQ(formatSpeed(app, c.rate), c.text);
    EXPECT_EQ(speedNumberText(app, c.rate), pythonFixed(c.rate / factors[feedUnitsIndex(c.units)], textDecimals[feedUnitsIndex(c.units)]));
  }
}

// In the table, units 1 means inches and 0 millimetres. A real switch replaces a speed unit of the
// old system with the per-minute unit of the new one. A speed unit already in the new system
// stays, and so does any listed one when the call repeats the current setting.
TEST(Units, SetUnitsTable) {
  struct Case {
    bool inches;
    FeedUnits speed;
    int units;
    FeedUnits after;
  } cases[] = {{false, FeedUnits::mmPerSec, 1, FeedUnits::inchPerMin}, {false, FeedUnits::mmPerMin, 1, FeedUnits::inchPerMin},
               {true, FeedUnits::inchPerSec, 0, FeedUnits::mmPerMin},  {true, FeedUnits::inchPerMin, 0, FeedUnits::mmPerMin},
               {false, FeedUnits::inchPerSec, 1, FeedUnits::inchPerSec}, {true, FeedUnits::mmPerSec, 1, FeedUnits::mmPerSec},
               {false, FeedUnits::inchPerMin, 0, FeedUnits::inchPerMin}};
  for (const Case& c : cases) {
    AppContext app;
    app.document = std::make_shared<DocumentData>();
    // The job starts in the opposite unit, so the last check of the loop can pass only if setUnits
    // writes to the document too.
    app.document->job.units = c.units == 1 ? Units::mm : Units::inches;
    app.settings.inches = c.inches;
    app.settings.speedUnits = c.speed;
    setUnits(app, c.units);
    EXPECT_EQ(app.settings.inches, c.units == 1);
    EXPECT_EQ(app.settings.speedUnits, c.after) << c.inches << " " << int(c.speed) << " " << c.units;
    EXPECT_EQ(app.document->job.units, c.units == 1 ? Units::inches : Units::mm);
  }
  AppContext app;
  app.document = std::make_shared<DocumentData>();
  app.settings.inches = true;
  // Carries the preference into the job by itself, with no setUnits call before it.
  syncDocumentUnits(app);
  EXPECT_EQ(app.document->job.units, Units::inches);
}

TEST(Units, FieldLooks) {
  // The arguments are minimum, maximum, decimals, step and inches, with the limits in millimetres:
  // 254 comes back as 10. A step of 0 asks for the default, which is 0.125 in inches and 1 in
  // millimetres.
  LengthFieldLook in = lengthFieldLook(0, 254, 2, 0, true);
  EXPECT_EQ(in.step, 0.125);
  EXPECT_EQ(in.decimals, 4);
  EXPECT_EQ(in.unit, "in");
  EXPECT_DOUBLE_EQ(in.max, 10);
  // A step given in millimetres is converted, not replaced by the default. The comparison is
  // exact, so the code has to multiply by this very constant; dividing by 25.4 could differ in the
  // last bit.
  EXPECT_EQ(lengthFieldLook(0, 1, 2, 0.5, true).step, 0.5 * 0.03937007874015748);
  EXPECT_EQ(lengthFieldLook(0, 1, 6, 0, true).decimals, 6);
  EXPECT_EQ(lengthFieldLook(0, 1, 2, 0, false).step, 1);
  RateFieldLook sec = rateFieldLook(FeedUnits::mmPerSec);
  EXPECT_EQ(sec.step, 1);
  EXPECT_EQ(sec.decimals, 2);
  EXPECT_EQ(rateFieldLook(FeedUnits::mmPerMin).step, 50);
  EXPECT_EQ(rateFieldLook(FeedUnits::inchPerSec).step, 0.1);
}

// The toolkit's field that a user is typing into, as the number fields keep it.
void typeInto(UiContext& ui, const std::string& label, const std::string& text) {
  // The label has to be the one in the SizeField, since the id made from it links the typed text
  // to that field.
  WidgetId id = widgetId(ui, label);
  auto st = std::make_shared<FieldState>();
  st->editText = text;
  st->editing = true;
  // Text counts as being typed only while its field also has the focus. The test below relies on
  // this: it sets focusId to 0 and leaves this state in place.
  ui.states[id] = st;
  ui.focusId = id;
}

TEST(Units, ProportionalSizes) {
  AppContext app;
  app.ui = std::make_shared<UiContext>();
  double w = 100, h = 50, d = 20;
  int32_t anchor = -1;
  // Builds a fresh list with the changed flags off. The pointers reach the live values, while the
  // bases 100, 50 and 20 stay fixed, so each factor is measured from the base and not from the
  // previous result.
  auto fields = [&](double depthBase) {
    return std::vector<SizeField>{{"Width", &w, 100}, {"Height", &h, 50}, {"Depth", &d, depthBase}};
  };
  typeInto(*app.ui, "Width", "200");
  auto f = fields(20);
  // The typed 200 over the base 100 gives the factor 2, so the height becomes 50 * 2 and the depth
  // 20 * 2, although w itself still holds 100.
  proportionalSizes(app, anchor, f, true, true);
  EXPECT_EQ(anchor, 0);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(d, 40);
  EXPECT_TRUE(app.redrawRequested);
  // Depth left out (base 0): it stays.
  h = 50;
  d = 20;
  f = fields(0);
  proportionalSizes(app, anchor, f, true, true);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(d, 20);
  // Stepping the height (no typed text) makes it the anchor.
  app.ui->focusId = 0;
  // The height 150 over its base 50 gives 3, so the width becomes 100 * 3 = 300. Scaling the
  // current width of 200 would give 600 instead.
  w = 200;
  h = 150;
  d = 40;
  f = fields(20);
  f[1].changed = true;
  proportionalSizes(app, anchor, f, true, true);
  EXPECT_EQ(anchor, 1);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(d, 60);
  // Keep off: only the typed field's own value changes (the toolkit writes it).
  typeInto(*app.ui, "Width", "10");
  w = 100;
  h = 50;
  f = fields(20);
  // The anchor moves to the typed field even with proportions off, so switching them on later
  // starts from the field edited last.
  proportionalSizes(app, anchor, f, false, true);
  EXPECT_EQ(anchor, 0);
  EXPECT_EQ(h, 50);
  // A field in inches reads typed inches.
  app.settings.inches = true;
  typeInto(*app.ui, "Width", "2");
  EXPECT_DOUBLE_EQ(*typedLength(app, "Width", 0), 50.8);
}

// With proportions kept, one factor for every field, limited so that each field stays within its
// own range: the anchor clamped at its maximum or minimum, and fields that reach their limits first.
TEST(Units, KeptProportionsStayWithinEveryRange) {
  struct Case {
    const char* what;
    // Bases and wanted values are in the order of the field list below: width, depth, height.
    double bases[3];
    double anchorValue;  // the width's value, field 0 being the anchor
    double want[3];
  };
  const double kMax = 100000;
  // Second row: the width asks for 100000 / 10 = 10000, but the depth allows only 100000 / 1000 =
  // 100, so the result is 1000, 100000 and 400. Fourth row: the width asks for 0.001, but the
  // depth needs at least 0.01 / 0.5 = 0.02, which gives 0.2, 0.01 and 0.08. In the last row the
  // width allows no factor above 1 while the height needs 2, so the factor stays 1 and the height
  // alone is raised to 0.001.
  const Case cases[] = {
      {"in range: the anchor's factor as it is", {10, 1000, 4}, 20, {20, 2000, 8}},
      {"width clamped at its maximum, depth reaches its own first", {10, 1000, 4}, kMax, {1000, kMax, 400}},
      {"width clamped at its maximum, height reaches its own first", {1, 1, 4}, kMax, {25000, 25000, kMax}},
      {"width clamped at its minimum, depth reaches its own first", {10, 0.5, 4}, 0.01, {0.2, 0.01, 0.08}},
      {"width clamped at its minimum, height reaches its own first", {10, 10, 0.004}, 0.01, {2.5, 2.5, 0.001}},
      {"depth near its maximum limits a small step", {50000, 99000, 10}, 60000,
       {50000 * kMax / 99000, kMax, 10 * kMax / 99000}},
      {"height already at its minimum stops a shrink", {10, 20, 0.001}, 5, {10, 20, 0.001}},
      {"no one factor fits: each field held to its own range", {kMax, 10, 0.0005}, kMax, {kMax, 10, 0.001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppContext app;
    // Only the width starts away from its base. Nothing is typed here, so its changed flag is what
    // makes it the anchor.
    double values[3] = {c.anchorValue, c.bases[1], c.bases[2]};
    std::vector<SizeField> fields = {{"Width", &values[0], c.bases[0], true, 0.01, kMax},
                                     {"Depth", &values[1], c.bases[1], false, 0.01, kMax},
                                     {"Height", &values[2], c.bases[2], false, 0.001, kMax}};
    int32_t anchor = -1;
    proportionalSizes(app, anchor, fields, true, true);
    EXPECT_EQ(anchor, 0);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(values[i], c.want[i], 1e-9 * std::max(1.0, c.want[i])) << fields[i].label;
      // The limits are checked without a tolerance: rounding in base * factor must not push a
      // value even slightly outside its range.
      EXPECT_GE(values[i], fields[i].min) << fields[i].label;
      EXPECT_LE(values[i], fields[i].max) << fields[i].label;
    }
  }
  // A field left out (base 0) limits nothing and is left alone.
  AppContext app;
  // The depth of 7 is already above its maximum of 1, so this also shows that a field with base 0
  // is not clamped.
  double w = kMax, d = 7;
  std::vector<SizeField> fields = {{"Width", &w, 10, true, 0.01, kMax}, {"Depth", &d, 0, false, 0.01, 1}};
  int32_t anchor = -1;
  proportionalSizes(app, anchor, fields, true, true);
  EXPECT_EQ(w, kMax);
  EXPECT_EQ(d, 7);
}

class UnitFields : public uitest::UiFixture {
 protected:
  // Sharing the fixture's UI context lets events passed to frame reach the fields that are drawn
  // through app.
  void SetUp() override {
    UiFixture::SetUp();
    app.ui = ui;
  }
  void draw(const std::function<void()>& body, const std::vector<InputEvent>& events = {}) {
    frame(events, body);
  }
  // Clicks the widget drawn last, so the body in last must have been drawn before. The point is
  // worked out once, ahead of both frames, and press and release go into separate frames.
  void focusLast() {
    double x = ui->lastRect.x + ui->lastRect.w - 10, y = ui->lastRect.y + ui->lastRect.h / 2;
    frame({uitest::pressAt(x, y)}, last);
    frame({uitest::releaseAt(x, y)}, last);
  }
  AppContext app;
  // The bodies capture the test's local variables by reference, so they may run only while that
  // test is running.
  std::function<void()> last;
};

TEST_F(UnitFields, TypedInchesStoreMillimetres) {
  double mm = 0;
  last = [&] { lengthFieldIn(app, "Width", mm, 0, 10000, 2, 0, 0, 0, true); };
  draw(last);
  focusLast();
  // Control+A selects the old text, so the typed 2 replaces it instead of being added to it.
  frame({uitest::keyEvent(Key::a, modControl)}, last);
  frame(uitest::typed(U"2"), last);
  frame({uitest::keyEvent(Key::enter)}, last);
  EXPECT_NEAR(mm, 50.8, 1e-12);
  focusLast();  // Enter ends the editing
  frame({uitest::keyEvent(Key::up)}, last);
  // One step is 0.125 inch, or 3.175 mm, so the stored value goes from 50.8 to 53.975.
  EXPECT_NEAR(mm, 50.8 + 0.125 * 25.4, 1e-9);
}

TEST_F(UnitFields, RateInMillimetresPerSecond) {
  app.settings.speedUnits = FeedUnits::mmPerSec;
  double feed = 0;  // mm/min in a tool kept in mm/min
  last = [&] { rateField(app, "Feed", feed, FeedUnits::mmPerMin, 0, 0); };
  draw(last);
  focusLast();
  frame({uitest::keyEvent(Key::up)}, last);
  EXPECT_NEAR(feed, 60, 1e-9);  // one step is 1 mm/sec
  frame({uitest::keyEvent(Key::a, modControl)}, last);
  frame(uitest::typed(U"3"), last);
  frame({uitest::keyEvent(Key::enter)}, last);
  EXPECT_NEAR(feed, 180, 1e-9);
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST(Dockside, TabVisible) {
  AppContext app;
  // The second member of a pane is a position in its tab list, not a tab number: position 1 of {0,
  // 1} shows tab 1 and hides tab 0.
  app.dockSides[0] = {DockPane{{0, 1}, 1, 1.0}};
  app.dockSides[1] = {DockPane{{4}, 0, 1.0}, DockPane{{5, 6}, 0, 1.0}};
  EXPECT_TRUE(tabVisible(app, 1));
  EXPECT_FALSE(tabVisible(app, 0));
  EXPECT_TRUE(tabVisible(app, 5));
  EXPECT_FALSE(tabVisible(app, 6));
  EXPECT_FALSE(tabVisible(app, 9));
  // Tab 4 is the active one of its pane, yet closing the right panel, side 1, hides it.
  app.settings.rightPanelOpen = false;
  EXPECT_FALSE(tabVisible(app, 4));
}

TEST_F(UnitFields, ProportionsControls) {
  double w = 200, h = 50, d = 20;
  int32_t anchor = 0;
  bool keep = false, leaveZOut = false;
  std::vector<SizeField> fields = {{"Width", &w, 100}, {"Height", &h, 50}, {"Depth", &d, 20}};
  Rect keepBox;
  frame({}, [&] {
    bool probe = false;
    pushLayoutRect(*ui, {10, 10, 300, 400});
    checkbox(*ui, "Keep proportions (X/Y)", probe);
    keepBox = ui->lastRect;
    popLayout(*ui);
  });
  Rect zBox;
  auto body = [&] {
    pushLayoutRect(*ui, {10, 10, 300, 400});
    proportionsControls(app, anchor, fields, keep, leaveZOut, true);
    zBox = ui->lastRect;
    popLayout(*ui);
  };
  auto click = [&](const Rect& r) {
    frame({uitest::pressAt(r.x + 8, r.y + r.h / 2)}, body);
    frame({uitest::releaseAt(r.x + 8, r.y + r.h / 2)}, body);
  };
  frame({}, body);
  click(keepBox);
  EXPECT_TRUE(keep);
  EXPECT_EQ(h, 100);  // at once in the anchor's proportions
  EXPECT_EQ(d, 40);
  frame({}, body);
  EXPECT_GT(zBox.x, keepBox.x);  // indented, below
  EXPECT_GT(zBox.y, keepBox.y);
  // Earlier clicks may have set the flag; clearing it makes the check below prove that this click
  // asked for the redraw.
  app.redrawRequested = false;
  click(zBox);
  EXPECT_TRUE(leaveZOut);
  EXPECT_TRUE(app.redrawRequested);
  click(zBox);
  EXPECT_FALSE(leaveZOut);
  // While proportions are not kept, "Include Z" takes no clicks.
  click(keepBox);
  EXPECT_FALSE(keep);
  click(zBox);
  EXPECT_FALSE(leaveZOut);
}

}  // namespace
}  // namespace mirsel
