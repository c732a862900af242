// Buttons, labels, the action trail, menus, number fields, combo lists and the password field over
// scripted frames, read back from the Canvas's vertices and the widgets' results.
#include <gtest/gtest.h>

#include <array>

#include "ui/numbers.h"
#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

class WidgetTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    uiTrail.clear();
  }
  // A frame whose drawing runs in a column layout covering the window.
  void inColumn(const std::vector<InputEvent>& events, const std::function<void()>& draw, double dt = 1.0 / 60) {
    frame(events, [&] {
      pushLayoutRect(*ui, {10, 10, 300, 580});
      draw();
      popLayout(*ui);
    }, dt);
  }
};

// ---- the action trail ----

TEST(UiTrail, RepeatsOnceThirtyEntriesAndCutAt120Bytes) {
  uiTrail.clear();
  const int32_t count0 = uiActionCount;
  int32_t heard = 0;
  uiActionListener = [&] { ++heard; };
  logUiAction("a");
  logUiAction("a");
  logUiAction("");
  EXPECT_EQ(uiTrail.size(), 1u);
  EXPECT_EQ(uiActionCount - count0, 1);
  logUiAction("b");
  logUiAction("a");
  EXPECT_EQ(uiTrail, (std::vector<std::string>{"a", "b", "a"}));
  for (int i = 0; i < 31; ++i) logUiAction("action " + std::to_string(i));
  ASSERT_EQ(uiTrail.size(), 30u);
  EXPECT_EQ(uiTrail.front(), "action 1");
  logUiAction(std::string(300, 'x'));
  EXPECT_EQ(uiTrail.back(), std::string(120, 'x'));
  EXPECT_EQ(heard, 3 + 31 + 1);
  uiActionListener = nullptr;
}

// ---- buttons ----

TEST_F(WidgetTest, ButtonLooksByState) {
  const Rect r{50, 50, 100, 24};
  auto draw = [&](ButtonKind kind, bool disabled, bool selected) {
    return [&, kind, disabled, selected] { buttonEx(*ui, 7, "Go", r, kind, Icon::none, disabled, selected); };
  };
  const Theme& t = ui->theme;
  // Primary: hovered, then held even when the pointer leaves while held.
  frame({moveTo(60, 60)}, draw(ButtonKind::primary, false, false));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(t.accentHover));
  frame({pressAt(60, 60)}, draw(ButtonKind::primary, false, false));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(t.accentPressed));
  frame({moveTo(300, 300)}, draw(ButtonKind::primary, false, false));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(t.accentPressed));
  frame({releaseAt(300, 300)}, draw(ButtonKind::primary, false, false));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(t.accent));
  // Flat: selected shows the active background with a border; idle draws nothing but content.
  frame({}, draw(ButtonKind::flat, false, true));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(t.controlActiveBg));
  EXPECT_TRUE(drewColor(*canvas, t.border, DrawMode::roundRectStroke));
  frame({}, draw(ButtonKind::flat, false, false));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect)[3], 0);
  EXPECT_FALSE(drewColor(*canvas, t.border, DrawMode::roundRectStroke));
  // Danger: white text in both palettes.
  for (const Theme& theme : {lightTheme(), darkTheme()}) {
    ui->theme = theme;
    frame({}, draw(ButtonKind::danger, false, false));
    EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(theme.danger));
    EXPECT_EQ(firstColor(*canvas, DrawMode::glyph), (std::array<uint8_t, 4>{255, 255, 255, 255})) << theme.name;
  }
  // Disabled: the pointer changes nothing and a click is not reported.
  ui->cursor = CursorKind::wait;
  bool clicked = false;
  frame({pressAt(60, 60)}, [&] { clicked |= buttonEx(*ui, 7, "Go", r, ButtonKind::normal, Icon::none, true, false); });
  frame({releaseAt(60, 60)}, [&] { clicked |= buttonEx(*ui, 7, "Go", r, ButtonKind::normal, Icon::none, true, false); });
  EXPECT_FALSE(clicked);
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(ui->theme.windowBg));
}

TEST_F(WidgetTest, TrailLinesOfButtonsBoxesAndRadios) {
  bool tick = false;
  int32_t choice = 1;
  auto draw = [&] {
    iconButtonAt(*ui, 9, Icon::close, {20, 300, 24, 24}, "Close", false, false);
    checkbox(*ui, "Snap", tick);
    radioButton(*ui, "One", choice, 1);
  };
  auto click = [&](double x, double y) {
    inColumn({pressAt(x, y)}, draw);
    inColumn({releaseAt(x, y)}, draw);
  };
  click(30, 310);
  click(15, 20);  // the check box, first in the column
  click(15, 20);
  const double radioY = 10 + itemHeight(*ui) + spacing(*ui) + 5;
  click(15, radioY);  // the chosen option: nothing
  EXPECT_EQ(uiTrail, (std::vector<std::string>{"Button: icClose", "Tick box: Snap (on)", "Tick box: Snap (off)"}));
  EXPECT_EQ(choice, 1);
}

TEST_F(WidgetTest, DisabledScopeDisablesWhatIsDrawnWhileItStands) {
  bool tick = false;
  int32_t firstClicks = 0, afterClicks = 0;
  std::array<Rect, 3> rects{};
  auto draw = [&](bool off) {
    return [&, off] {
      {
        DisabledScope scope(*ui, off);
        {
          DisabledScope inner(*ui, false);  // a scope that disables nothing leaves the outer one standing
          if (button(*ui, "First")) ++firstClicks;
          rects[0] = ui->lastRect;
        }
        checkbox(*ui, "Tick", tick);
        rects[1] = ui->lastRect;
      }
      if (button(*ui, "After")) ++afterClicks;
      rects[2] = ui->lastRect;
    };
  };
  auto clickAll = [&](bool off) {
    inColumn({}, draw(off));  // a press goes to what the frame before showed under the pointer
    for (const Rect& r : rects) {
      inColumn({pressAt(r.x + r.w / 2, r.y + r.h / 2)}, draw(off));
      inColumn({releaseAt(r.x + r.w / 2, r.y + r.h / 2)}, draw(off));
    }
  };
  inColumn({}, draw(true));
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(ui->theme.windowBg));  // the disabled look
  clickAll(true);
  EXPECT_EQ(firstClicks, 0);
  EXPECT_FALSE(tick);
  EXPECT_EQ(afterClicks, 1);
  EXPECT_FALSE(uiDisabled(*ui));
  clickAll(false);
  EXPECT_EQ(firstClicks, 1);
  EXPECT_TRUE(tick);
  EXPECT_EQ(afterClicks, 2);
}

TEST_F(WidgetTest, ButtonSizingAndWrapping) {
  const double s = ui->scale;
  Rect iconOnly, wrapped, inRow;
  const std::string longLabel = "a rather long label for a narrow button";
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 120, 500});
    button(*ui, "", ButtonKind::normal, Icon::close);
    iconOnly = ui->lastRect;
    button(*ui, longLabel);
    wrapped = ui->lastRect;
    beginRow(*ui, rowHeight(*ui), {100});
    button(*ui, longLabel);
    inRow = ui->lastRect;
    endRow(*ui);
    popLayout(*ui);
  });
  EXPECT_EQ(iconOnly.h, rowHeight(*ui));
  EXPECT_EQ(iconOnly.w, std::min(24 * s + 22 * s, std::max(120.0, 40 * s)));
  const size_t lines = wrapText(*ui, longLabel, 120 - 8 * s, 0).size();
  ASSERT_GE(lines, 2u);
  EXPECT_EQ(wrapped.h, std::max(rowHeight(*ui), double(lines) * lineHeight(*font, fontSize(*ui)) + 8 * s));
  EXPECT_EQ(inRow.h, rowHeight(*ui));
}

TEST_F(WidgetTest, CheckBoxWrapsWithItsBoxOnTheFirstLine) {
  bool v = true;
  const std::string text = "a check box label long enough to wrap in the column";
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 150, 500});
    checkbox(*ui, text, v);
    popLayout(*ui);
  });
  const double lh = lineHeight(*font, fontSize(*ui));
  const size_t lines = wrapText(*ui, text, 150 - 23, 0).size();
  ASSERT_GE(lines, 2u);
  EXPECT_EQ(ui->lastRect.h, double(lines) * lh + 4);
  // The ticked square: the first round rect, centred in 4 + lh from the top.
  for (const CanvasVertex& vx : canvas->vertices) {
    if (vx.q[2] != float(DrawMode::roundRect)) continue;
    EXPECT_NEAR(vx.y, 10 + (4 + lh - 16) / 2 + (vx.y > 10 + (4 + lh) / 2 ? 16 : 0), 1.01);
    break;
  }
}

TEST_F(WidgetTest, LabelEllipsizedInRowWrappedInColumn) {
  const std::string text = "a label much wider than the little cell it is given here";
  Rect cell;
  inColumn({moveTo(40, 20)}, [&] {
    beginRow(*ui, rowHeight(*ui), {80, 80});
    label(*ui, text);
    cell = ui->lastRect;
    endRow(*ui);
  });
  EXPECT_EQ(cell.h, itemHeight(*ui));
  // After the hover delay the whole text is offered.
  for (int i = 0; i < 90; ++i)
    inColumn({}, [&] {
      beginRow(*ui, rowHeight(*ui), {80, 80});
      label(*ui, text);
      endRow(*ui);
      drawTooltip(*ui);
    });
  EXPECT_EQ(ui->shownTooltip, text);
  Rect column;
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 120, 500});
    label(*ui, text);
    column = ui->lastRect;
    popLayout(*ui);
  });
  EXPECT_GT(column.h, itemHeight(*ui));
}

TEST_F(WidgetTest, WrapTextCases) {
  const double oneLetter = measureText(*font, "x", fontSize(*ui)) + 0.5;
  EXPECT_EQ(wrapText(*ui, "a b c", oneLetter, 0), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(wrapText(*ui, "abcdefgh", oneLetter, 0), (std::vector<std::string>{"abcdefgh"}));
  EXPECT_EQ(wrapText(*ui, "x\n\ny", 500, 0), (std::vector<std::string>{"x", "", "y"}));
  EXPECT_EQ(linkTooltip("#Toolpaths"), "Toolpaths");
  EXPECT_EQ(linkTooltip("https://example.org/a"), "https://example.org/a");
  EXPECT_EQ(linkTooltip("/home/me/jobs"), "Open the folder");
}

// ---- menus ----

TEST_F(WidgetTest, MenuMovesInsideTheWindowAndScrollsWhenTall) {
  const WidgetId id = 77;
  auto menu = [&](int rows) {
    return [&, rows] {
      if (beginPopup(*ui, id, 0, "m")) {
        for (int i = 0; i < rows; ++i) menuItem(*ui, "Row " + std::to_string(i), "Ctrl+R", i != 1);
        endPopup(*ui);
      }
    };
  };
  frame({}, [&] { openPopup(*ui, id, {790, 590, 1, 1}); });
  frame({}, menu(3));
  frame({}, menu(3));
  const Rect r = ui->popupRect;
  EXPECT_EQ(r.x + r.w, 800 - 2);
  EXPECT_EQ(r.y + r.h, 600 - 2);
  EXPECT_FALSE(ui->popupScrolls);
  // Many rows: arrow strips, and resting on the lower one scrolls 14 rows a second.
  frame({}, [&] { openPopup(*ui, id, {10, 10, 1, 1}); });
  frame({}, menu(60));
  frame({moveTo(50, 600 - 2 - 5)}, menu(60));
  const double before = ui->popupScrollY;
  frame({}, menu(60), 0.1);
  EXPECT_NEAR(ui->popupScrollY - before, 14 * rowHeight(*ui) * 0.1, 1e-9);
  EXPECT_EQ(ui->popupRect.y, 2);
  EXPECT_EQ(ui->popupRect.h, 600 - 4);
  // Held down, three times as fast.
  frame({pressAt(50, 600 - 2 - 5)}, menu(60), 0.01);
  const double held = ui->popupScrollY;
  frame({}, menu(60), 0.01);
  EXPECT_NEAR(ui->popupScrollY - held, 3 * 14 * rowHeight(*ui) * 0.01, 1e-9);
}

TEST_F(WidgetTest, MenuChoiceClosesAndIsRecorded) {
  const WidgetId id = 78;
  bool chosen = false, disabledChosen = false;
  auto menu = [&] {
    if (beginPopup(*ui, id, 0, "m")) {
      chosen |= menuItem(*ui, "Open", "", true, false, Icon::open);
      disabledChosen |= menuItem(*ui, "Close", "", false);
      endPopup(*ui);
    }
  };
  frame({}, [&] { openPopup(*ui, id, {100, 100, 1, 1}); });
  frame({}, menu);
  frame({}, menu);
  const Rect closeRow = ui->popupItems[1].rect, openRow = ui->popupItems[0].rect;
  frame({pressAt(closeRow.x + 20, closeRow.y + 5)}, menu);
  frame({releaseAt(closeRow.x + 20, closeRow.y + 5)}, menu);
  EXPECT_FALSE(disabledChosen);
  frame({pressAt(openRow.x + 20, openRow.y + 5)}, menu);
  frame({releaseAt(openRow.x + 20, openRow.y + 5)}, menu);
  EXPECT_TRUE(chosen);
  EXPECT_FALSE(isPopupOpen(*ui, id));
  EXPECT_EQ(uiTrail.back(), "Menu: Open");
}

TEST_F(WidgetTest, TextMenuEnablement) {
  struct Case {
    bool clipboard, masked;
    std::vector<bool> enabled;  // Cut, Copy, Paste, Delete, Select All
  } cases[] = {{false, false, {true, true, false, true, true}}, {true, true, {false, false, true, true, true}}};
  for (const Case& c : cases) {
    platform->clipboard = c.clipboard ? "x" : "";
    frame({moveTo(100, 100)}, [&] { openTextMenu(*ui, 5); });
    std::vector<bool> enabled;
    frame({}, [&] { textMenu(*ui, 5, true, true, true, !c.masked, false, false, false); });
    frame({}, [&] { textMenu(*ui, 5, true, true, true, !c.masked, false, false, false); });
    // Disabled rows draw their label in textFaint: read which rows did by their glyph colours.
    const Color faint = ui->theme.textFaint;
    for (const PopupItem& item : ui->popupItems) {
      bool faintHere = false;
      for (const CanvasVertex& v : canvas->vertices)
        if (v.q[2] == float(DrawMode::glyph) && v.y >= item.rect.y && v.y <= item.rect.y + item.rect.h &&
            v.x > item.rect.x + 20 && v.x < item.rect.x + 100 && v.r == byteOf(faint.r) && v.g == byteOf(faint.g))
          faintHere = true;
      enabled.push_back(!faintHere);
    }
    EXPECT_EQ(enabled, c.enabled);
    closePopup(*ui);
  }
}

// ---- number fields ----

class NumberFieldTest : public WidgetTest {
 protected:
  double value = 10;
  bool changed = false;
  const Rect area{20, 20, 160, 24};
  void run(const std::vector<InputEvent>& events) {
    frame(events, [&] {
      changed = numberFieldAt(*ui, 5, value, area, 0, 100, 0.5, 2, "mm", false, false);
      scrolled = ui->wheelY;
    });
  }
  double scrolled = 0;
  void focus() {
    run({pressAt(100, 30)});
    run({releaseAt(100, 30)});
  }
};

TEST_F(NumberFieldTest, StepsWithShiftAndCtrlOnlyWhenFocused) {
  run({keyEvent(Key::up)});
  EXPECT_EQ(value, 10);
  run({wheel(1)});
  EXPECT_EQ(value, 10);
  EXPECT_EQ(scrolled, 1);  // the wheel goes on to what lies around an unfocused field
  focus();
  struct Step {
    InputEvent e;
    double value;
  } steps[] = {
      {keyEvent(Key::up, modShift), 15}, {keyEvent(Key::up, modControl), 15.05}, {keyEvent(Key::down), 14.55},
      {wheel(2), 15.55},               {keyEvent(Key::up, modShift), 20.55},
  };
  for (const Step& s : steps) {
    run({s.e});
    EXPECT_NEAR(value, s.value, 1e-12);
    EXPECT_TRUE(changed);
  }
  EXPECT_EQ(scrolled, 0);  // swallowed
  EXPECT_EQ(fieldState(*ui, 5).editText, formatNumber(value, 4));
  value = 99;
  run({keyEvent(Key::up, modShift)});
  EXPECT_EQ(value, 100);
}

TEST_F(NumberFieldTest, CommitEvaluatesAndInvalidTextRestores) {
  struct Case {
    std::u32string typed;
    double value;
  } cases[] = {{U"foo", 10}, {U"2*3+1", 7}, {U"1e6", 100}, {U"=/2", 50}, {U"3 * (2", 50}};
  for (const Case& c : cases) {
    focus();
    run({keyEvent(Key::a, modControl)});
    run(typed(c.typed));
    run({keyEvent(Key::enter)});
    EXPECT_EQ(value, c.value);
    run({});
    FieldState& st = fieldState(*ui, 5);
    EXPECT_FALSE(st.editing);
  }
  // The shown text is the value again: read the text handed to the input method on focusing.
  focus();
  EXPECT_EQ(ui->inputText, "50");
}

// While a text that would be refused is typed, the field is framed in the danger colour and
// says why on hover; the mark goes once the text is mended.
TEST_F(NumberFieldTest, RefusedTextIsShownWhileTyping) {
  focus();
  run({keyEvent(Key::a, modControl)});
  run(typed(U"3 * (2"));
  run({moveTo(100, 30)});
  EXPECT_TRUE(drewColor(*canvas, ui->theme.danger, DrawMode::roundRectStroke));
  run(typed(U")"));
  EXPECT_FALSE(drewColor(*canvas, ui->theme.danger, DrawMode::roundRectStroke));
  run({keyEvent(Key::enter)});
  EXPECT_EQ(value, 6);
}

TEST_F(WidgetTest, IntFieldRoundsHalvesAwayFromZero) {
  for (const auto& [typedText, expected] : std::vector<std::pair<std::u32string, int32_t>>{{U"2.5", 3}, {U"-2.5", -3}}) {
    int32_t v = 0;
    auto draw = [&] {
      pushLayoutRect(*ui, {10, 10, 300, 500});
      intField(*ui, "count", v, -10, 10, 100);
      popLayout(*ui);
    };
    frame({pressAt(50, 20)}, draw);
    frame({releaseAt(50, 20), keyEvent(Key::a, modControl)}, draw);
    frame(typed(typedText), draw);
    frame({keyEvent(Key::enter)}, draw);
    EXPECT_EQ(v, expected);
  }
}

// ---- combo boxes ----

TEST_F(WidgetTest, ComboOpensAboveNearTheBottomAndCentresTheChoice) {
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) items.push_back("Item " + std::to_string(i));
  int32_t index = 30;
  const WidgetId id = 91;
  const Rect bar{20, 560, 150, 24};
  auto draw = [&] { comboList(*ui, id, index, items, bar, false); };
  frame({pressAt(30, 570)}, draw);
  frame({releaseAt(30, 570)}, draw);
  ASSERT_TRUE(isPopupOpen(*ui, id));
  const double h = itemHeight(*ui), H = 12 * h + 8;
  EXPECT_EQ(ui->popupRect.y, 560 - H - 2);
  EXPECT_EQ(ui->popupRect.w, 150);
  EXPECT_DOUBLE_EQ(scrollState(*ui, id).offset, 30 * h - 5.5 * h);
  // Picking the chosen item closes with no change; another one is recorded.
  const double rowY = ui->popupRect.y + 4 - scrollState(*ui, id).offset;
  frame({pressAt(40, rowY + 31 * h + 3)}, draw);
  bool picked = false;
  frame({releaseAt(40, rowY + 31 * h + 3)}, [&] { picked = comboList(*ui, id, index, items, bar, false); });
  EXPECT_TRUE(picked);
  EXPECT_EQ(index, 31);
  EXPECT_EQ(uiTrail.back(), "List: Item 31");
  EXPECT_FALSE(isPopupOpen(*ui, id));
  // A short list at the top of a short window starts 2 px below the top.
  makeUi(300, 100, 1.0);
  int32_t none = -1;
  auto drawShort = [&] { comboList(*ui, 92, none, items, {10, 40, 100, 24}, false); };
  frame({pressAt(20, 50)}, drawShort);
  frame({releaseAt(20, 50)}, drawShort);
  EXPECT_EQ(ui->popupRect.y, 2);
  EXPECT_EQ(ui->popupRect.w, 120);
  EXPECT_EQ(scrollState(*ui, 92).offset, 0);
}

// Picking the entry already shown closes the list; only the row for a value that the list merely
// shows reports it, so that its caller can store that entry's value.
TEST_F(WidgetTest, PickingTheShownEntryCountsOnlyForTheRepickRow) {
  const std::vector<std::string> items = {"One", "Two", "Three"};
  struct Case {
    const char* name;
    bool repick;
  };
  for (const Case& c : {Case{"comboRow", false}, Case{"comboRowRepick", true}}) {
    SCOPED_TRACE(c.name);
    int32_t index = 1;
    bool picked = false;
    auto draw = [&] {
      pushLayoutRect(*ui, {10, 10, 300, 500});
      picked = c.repick ? comboRowRepick(*ui, "Count", index, items, 110)
                        : comboRow(*ui, "Count", index, items, 110);
      popLayout(*ui);
    };
    frame({pressAt(200, 20)}, draw);
    frame({releaseAt(200, 20)}, draw);
    const WidgetId list = ui->popupId;
    ASSERT_TRUE(list != 0 && isPopupOpen(*ui, list));
    const double y = ui->popupRect.y + 4 + 1.5 * itemHeight(*ui);
    frame({pressAt(200, y)}, draw);
    frame({releaseAt(200, y)}, draw);
    EXPECT_EQ(picked, c.repick);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(isPopupOpen(*ui, list));
  }
}

// ---- password field ----

TEST_F(WidgetTest, PasswordRevealIsKeptPerLabel) {
  std::string a = "secret", b = "other";
  auto draw = [&] {
    pushLayoutRect(*ui, {10, 10, 300, 500});
    passwordField(*ui, "first", a, "", 200, false, true);
    passwordField(*ui, "second", b, "", 200, false, true);
    popLayout(*ui);
  };
  const double eyeX = 10 + (200 - 24 - 4) + 4 + 12;
  frame({pressAt(eyeX, 20)}, draw);
  frame({releaseAt(eyeX, 20)}, draw);
  EXPECT_TRUE(passwordRevealFlag(*ui, "first"));
  EXPECT_FALSE(passwordRevealFlag(*ui, "second"));
  frame({}, draw);
  EXPECT_TRUE(passwordRevealFlag(*ui, "first"));
}


// ---- progress bar, notices, list rows, links ----

// A progress row that appears above two buttons pushes them down between the frame the user saw
// and the frame that reads the press: the press still belongs to the button that was under the
// pointer, and a press where no button was seen belongs to none.
TEST_F(WidgetTest, AClickGoesToTheButtonSeenUnderThePointerWhileTheLayoutMoves) {
  struct Case {
    const char* what;
    bool pressOnSecond;  // else on the empty place below both buttons
    bool releaseLater;   // the release comes a frame after the press
    bool startClicked, cancelClicked;
  };
  const std::vector<Case> cases{
      {"press and release in one frame", true, false, false, true},
      {"release in the next frame", true, true, false, true},
      {"press on the empty place a button moved to", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui = nullptr;
    makeUi(800, 600, 1.0);
    bool busy = false, start = false, cancel = false;
    Rect startRect, cancelRect;
    const auto draw = [&] {
      if (busy) progressBar(*ui, 0.3, "Calculating");
      start = start || button(*ui, "Start", ButtonKind::normal, Icon::none, 120);
      startRect = ui->lastRect;
      cancel = cancel || button(*ui, "Cancel", ButtonKind::normal, Icon::none, 120);
      cancelRect = ui->lastRect;
    };
    inColumn({}, draw);
    const Rect seenCancel = cancelRect;
    const double x = seenCancel.x + 10;
    const double y = c.pressOnSecond ? seenCancel.y + seenCancel.h / 2 : seenCancel.y + seenCancel.h + 20;
    busy = true;
    if (c.releaseLater) {
      inColumn({pressAt(x, y)}, draw);
      inColumn({releaseAt(x, y)}, draw);
    } else {
      inColumn({pressAt(x, y), releaseAt(x, y)}, draw);
    }
    // The layout did move: the place pressed now lies on another button.
    ASSERT_GT(cancelRect.y, seenCancel.y);
    ASSERT_TRUE(inRect(startRect, x, y) || inRect(cancelRect, x, y));
    EXPECT_EQ(start, c.startClicked);
    EXPECT_EQ(cancel, c.cancelClicked);
  }
}

TEST_F(WidgetTest, ProgressBarClampsTheFraction) {
  for (const auto& [fraction, width] : std::vector<std::pair<double, double>>{{-0.5, 0}, {1.7, 300}, {0.25, 75}}) {
    inColumn({}, [&, fraction = fraction] { progressBar(*ui, fraction, "Saving"); });
    // The second round rect is the filled part: its shape parameters hold its half size.
    int seen = 0;
    const std::vector<CanvasVertex> triangles = recordedTriangles(*canvas);
    for (size_t i = 0; i < triangles.size(); i += 6) {
      const CanvasVertex& v = triangles[i];
      if (v.q[2] != float(DrawMode::roundRect) || ++seen != 2) continue;
      EXPECT_NEAR(2 * v.p[2], width, 1e-4) << fraction;
    }
    EXPECT_EQ(ui->lastRect.h, 16);
  }
}

TEST_F(WidgetTest, NoticeIconColourAndMutedText) {
  for (const auto& [icon, color] : std::vector<std::pair<Icon, Color>>{{Icon::warning, ui->theme.danger},
                                                                         {Icon::info, ui->theme.accent}}) {
    inColumn({}, [&, icon = icon] { noticeText(*ui, "Mind the clamps", icon, {}); });
    EXPECT_TRUE(drewIconIn(*canvas, icon, color));
    EXPECT_EQ(firstColor(*canvas, DrawMode::glyph), bytes(ui->theme.textMuted));
    EXPECT_EQ(ui->lastRect.x, 10 + 28);
    EXPECT_EQ(ui->lastRect.y, 10);
  }
}

TEST_F(WidgetTest, ListItemRightPressAndTooltip) {
  ListItemResult r;
  const std::string longText(80, 'w');
  auto draw = [&] {
    r = listItem(*ui, "a", "short", false, Icon::none, 0, Color{}, 0);
    listItem(*ui, "b", longText, false, Icon::folder, 0, Color{}, 0);
    drawTooltip(*ui);
  };
  inColumn({pressAt(50, 15, MouseButton::right)}, draw);
  EXPECT_TRUE(r.rightPressed);
  inColumn({releaseAt(50, 15, MouseButton::right)}, draw);
  EXPECT_FALSE(r.rightPressed);
  for (int i = 0; i < 40; ++i) inColumn({}, draw);
  EXPECT_EQ(ui->shownTooltip, "");  // the short row fits
  const double secondY = 10 + itemHeight(*ui) + spacing(*ui) + 5;
  inColumn({moveTo(50, secondY)}, draw);
  for (int i = 0; i < 40; ++i) inColumn({}, draw);
  EXPECT_EQ(ui->shownTooltip, longText);
}

TEST_F(WidgetTest, ParagraphLinksKeepTogetherAndReportClicks) {
  const std::string text = "see the user guide for more about cutting";
  const std::vector<TextLink> links = {{"user guide", "#Guide"}, {"user", "#User"}};
  const double guideW = measureText(*font, "see the user guide", fontSize(*ui));
  std::string clicked;
  std::vector<std::string> lines;
  auto draw = [&] {
    pushLayoutRect(*ui, {10, 10, guideW - 5, 500});
    lines = wrapText(*ui, "see the user\x01guide for more about cutting", guideW - 5, 0);
    const std::string hit = paragraph(*ui, text, TextTone::normal, 0, links);
    if (!hit.empty()) clicked = hit;
    popLayout(*ui);
  };
  frame({}, draw);
  // The two-word link fits, so it moved whole to the second line.
  EXPECT_EQ(lines[0], "see the");
  // A click on "user" at the start of the second line: the longer link found first at that
  // position wins because it comes first in the list.
  const double lh = lineHeight(*font, fontSize(*ui));
  const double y = 10 + 1 + lh + 2;
  frame({pressAt(14, y + 5)}, draw);
  frame({releaseAt(14, y + 5)}, draw);
  EXPECT_EQ(clicked, "#Guide");
}

// ---- widgets at the edge of a clip ----

// The box around the parts of the vertices' triangles that lie in the clip; w < 0 when none does.
Rect partInClip(const std::vector<CanvasVertex>& vertices, const Rect& clip) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
    double tx0 = 1e9, ty0 = 1e9, tx1 = -1e9, ty1 = -1e9;
    for (size_t k = i; k < i + 3; ++k) {
      tx0 = std::min(tx0, double(vertices[k].x));
      ty0 = std::min(ty0, double(vertices[k].y));
      tx1 = std::max(tx1, double(vertices[k].x));
      ty1 = std::max(ty1, double(vertices[k].y));
    }
    tx0 = std::max(tx0, clip.x);
    ty0 = std::max(ty0, clip.y);
    tx1 = std::min(tx1, clip.x + clip.w);
    ty1 = std::min(ty1, clip.y + clip.h);
    if (!(tx1 > tx0 && ty1 > ty0)) continue;
    x0 = std::min(x0, tx0);
    y0 = std::min(y0, ty0);
    x1 = std::max(x1, tx1);
    y1 = std::max(y1, ty1);
  }
  return x1 > x0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{0, 0, -1, -1};
}

// Widgets in a clipped area leave out the drawing the clip would cut away whole. Moved across the
// clip's top and bottom edges a pixel at a time, each must still show inside the clip exactly what
// it shows drawn with no clip and cut to it afterwards: a sliver, an accent or a focus ring reaching
// in from a rect that lies just outside is never lost.
TEST_F(WidgetTest, WidgetsAtAClipEdgeShowWhatTheClipLetsThrough) {
  const Rect clip{0, 200, 800, 120};
  double number = 12.5;
  int32_t choice = 1;
  bool tick = true;
  std::string name = "Pocket 1";
  const std::vector<std::string> items{"Millimetres", "Inches"};
  const std::vector<std::pair<const char*, std::function<void()>>> widgets{
      {"label", [&] { label(*ui, "Tallest glyphs \xc3\x89g|"); }},
      {"bold label", [&] { label(*ui, "Heading \xc3\x85j", 0, 0, TextTone::normal, true); }},
      {"button", [&] { button(*ui, "Calculate", ButtonKind::primary, Icon::home); }},
      {"check box", [&] { checkbox(*ui, "Add tabs", tick); }},
      {"radio", [&] { radioButton(*ui, "Climb", choice, 1); }},
      {"number row", [&] { numberRow(*ui, "Cut depth", number, 0, 100, 0.5, 2, "mm", 0); }},
      {"combo row", [&] { comboRow(*ui, "Units", choice, items, 0); }},
      {"text field", [&] { passwordField(*ui, "Name", name, "hint", 0, false, false); }},
      {"list row", [&] { listItem(*ui, "row", "Shape 17", true, Icon::shape, 0, Color{}, 0); }},
  };
  for (const auto& [what, draw] : widgets) {
    for (double y = clip.y - 45; y <= clip.y + clip.h + 15; y += 1) {
      const auto place = [&, &draw = draw](bool clipped) {
        frame({}, [&] {
          // A mark away from the clip, so that no frame records nothing at all.
          fillRect(*canvas, {700, 10, 4, 4}, ui->theme.text);
          if (clipped) pushClip(*canvas, clip);
          pushLayoutRect(*ui, {10, y, 300, 60});
          draw();
          popLayout(*ui);
          if (clipped) popClip(*canvas);
        });
      };
      place(false);
      const Rect expected = partInClip(recordedTriangles(*canvas), clip);
      place(true);
      const Rect shown = partInClip(flushedVertices(*canvas), clip);
      ASSERT_EQ(shown.w < 0, expected.w < 0) << what << " at " << y;
      if (expected.w < 0) continue;
      EXPECT_NEAR(shown.x, expected.x, 0.01) << what << " at " << y;
      EXPECT_NEAR(shown.y, expected.y, 0.01) << what << " at " << y;
      EXPECT_NEAR(shown.w, expected.w, 0.01) << what << " at " << y;
      EXPECT_NEAR(shown.h, expected.h, 0.01) << what << " at " << y;
    }
  }
}

// With no clip set, what lies below the window is still drawn: a keyboard pan brings it into view.
TEST_F(WidgetTest, WidgetsBelowTheWindowDrawWithNoClipSet) {
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 700, 300, 60});
    button(*ui, "Calculate");
    popLayout(*ui);
  });
  EXPECT_EQ(firstColor(*canvas, DrawMode::roundRect), bytes(ui->theme.controlBg));
  EXPECT_NE(firstColor(*canvas, DrawMode::glyph), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace mirsel::uitest
