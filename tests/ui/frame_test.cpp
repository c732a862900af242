// Scripted frames of input events through handleUiEvent and the frame bracket, with widgets run as
// buttonBehavior calls: double clicks, keys, Tab order, focus, popups, overlays, modal blocking,
// drag handles, scroll areas, the keyboard pan, tooltips, text input requests and ellipsize.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui_fixture.h"

namespace mirsel {
namespace {

using namespace uitest;

TEST_F(UiFixture, DoubleClicks) {
  struct Case {
    const char* name;
    double secondAfter, dx;  // the second press: seconds after the first, pixels to the right
    bool second;             // a double click on the second press
  };
  for (double scale : {1.0, 2.0}) {
    makeUi(800, 600, scale);
    const std::vector<Case> cases = {
        {"quick and near", 0.3, 3 * scale - 0.01, true},
        {"too slow", 0.36, 0, false},
        {"too far", 0.1, 4 * scale, false},
    };
    for (const Case& k : cases) {
      frame({}, {}, 1.0);  // time moves on: no pair with an earlier press
      // Events count at the time of the frame before them: the first frame's step parts the presses.
      frame({pressAt(100, 100), releaseAt(100, 100)}, [&] { EXPECT_FALSE(ui->doubleClicked[MouseButton::left]) << k.name; },
            k.secondAfter);
      frame({pressAt(100 + k.dx, 100), releaseAt(100 + k.dx, 100)},
            [&] { EXPECT_EQ(ui->doubleClicked[MouseButton::left], k.second) << k.name << " at scale " << scale; });
    }
    // A third quick press starts a new pair.
    frame({}, {}, 1.0);
    frame({pressAt(10, 10), releaseAt(10, 10)}, {}, 0.1);
    frame({pressAt(10, 10), releaseAt(10, 10)}, [&] { EXPECT_TRUE(ui->doubleClicked[MouseButton::left]); }, 0.1);
    frame({pressAt(10, 10), releaseAt(10, 10)}, [&] { EXPECT_FALSE(ui->doubleClicked[MouseButton::left]); }, 0.1);
    frame({}, [&] { EXPECT_FALSE(ui->doubleClicked[MouseButton::left]); });
  }
}

TEST_F(UiFixture, KeysWithinOneFrameAndOutOfRangeEvents) {
  frame({keyEvent(Key::a, modControl), keyEvent(Key::a, modControl, false)}, [&] {
    EXPECT_TRUE(keyPressed(*ui, Key::a, modControl, true));
    EXPECT_FALSE(keyPressed(*ui, Key::a, modControl | modShift, false));
    EXPECT_TRUE(keyPressed(*ui, Key::a));
    EXPECT_FALSE(keyPressed(*ui, Key::a, 0, true));
    EXPECT_FALSE(keyHeld(*ui, Key::a));
    EXPECT_TRUE(ctrlDown(*ui));
    consumeKey(*ui, Key::a);
    EXPECT_FALSE(keyPressed(*ui, Key::a));
  });
  frame({keyEvent(Key::del)}, [&] {
    EXPECT_TRUE(deletePressed(*ui));
    EXPECT_TRUE(keyHeld(*ui, Key::del));
    consumeDelete(*ui);
    EXPECT_FALSE(deletePressed(*ui));
  });
  EXPECT_TRUE(ui->keyEvents.empty());
  // Buttons above 5 and codes past the last key are dropped; the last key itself is taken.
  InputEvent press7 = pressAt(5, 5, MouseButton{7});
  handleUiEvent(*ui, press7);
  for (size_t code : {kKeyCount, size_t(120), size_t(255)}) handleUiEvent(*ui, keyEvent(static_cast<Key>(code)));
  EXPECT_TRUE(ui->keyEvents.empty());
  EXPECT_EQ(ui->pointerX, 0);
  frame({keyEvent(Key::padEnter)}, [&] {
    EXPECT_TRUE(keyPressed(*ui, Key::padEnter, 0, true));
    EXPECT_TRUE(keyHeld(*ui, Key::padEnter));
  });
  frame({keyEvent(Key::padEnter, 0, false)}, [&] { EXPECT_FALSE(keyHeld(*ui, Key::padEnter)); });
  // Focus loss releases held buttons and keys and closes the popup.
  frame({pressAt(5, 5), keyEvent(Key::shift)});
  openPopup(*ui, 42, {});
  InputEvent out;
  out.kind = InputEventKind::focusOut;
  frame({out}, [&] {
    EXPECT_FALSE(ui->buttonDown[MouseButton::left]);
    EXPECT_FALSE(keyHeld(*ui, Key::shift));
    EXPECT_EQ(ui->popupId, 0);
  });
}

// A frame of three buttons with focusable ids; the focus owner optionally keeps Tab.
struct Focusables {
  WidgetId a, b, c;
};

TEST_F(UiFixture, TabOrderAndTabOwner) {
  const Focusables f{widgetId(*ui, "a"), widgetId(*ui, "b"), widgetId(*ui, "c")};
  WidgetId owner = 0;
  auto draw = [&] {
    for (WidgetId id : {f.a, f.b, f.c}) addFocusable(*ui, id);
    if (owner != 0) ui->tabOwner = owner;
  };
  frame({}, draw);
  setFocus(*ui, f.c);
  frame({keyEvent(Key::tab)}, [&] {
    draw();
    EXPECT_EQ(ui->focusId, f.a);
    EXPECT_FALSE(keyPressed(*ui, Key::tab));
  });
  ui->focusId = 0;
  frame({keyEvent(Key::tab, modShift)}, [&] {
    draw();
    EXPECT_EQ(ui->focusId, f.c);
  });
  frame({keyEvent(Key::tab)}, [&] { draw(); EXPECT_EQ(ui->focusId, f.a); });
  // The focused text editor keeps Tab: no move, and the key stays for it.
  owner = f.a;
  frame({}, draw);
  frame({keyEvent(Key::tab)}, [&] {
    draw();
    EXPECT_EQ(ui->focusId, f.a);
    EXPECT_TRUE(keyPressed(*ui, Key::tab));
  });
}

TEST_F(UiFixture, FocusLostWhenNotDrawnAndRequestsThatWait) {
  const WidgetId field = widgetId(*ui, "field"), later = widgetId(*ui, "later");
  frame({}, [&] { addFocusable(*ui, field); setFocus(*ui, field); });
  EXPECT_EQ(ui->focusId, field);
  EXPECT_TRUE(ui->textInputOn);
  EXPECT_EQ(window->textInputRequests, 1);
  frame({}, [&] { addFocusable(*ui, field); });
  EXPECT_EQ(ui->focusId, field);
  frame({});  // not drawn: the focus goes
  EXPECT_EQ(ui->focusId, 0);
  EXPECT_FALSE(ui->textInputOn);
  // A request for a widget never drawn survives until it is drawn.
  ui->focusRequest = later;
  frame({});
  EXPECT_EQ(ui->focusId, later);
  frame({});
  EXPECT_EQ(ui->focusId, later);
  frame({}, [&] { addFocusable(*ui, later); });
  EXPECT_EQ(ui->focusId, later);
  // A left press with no popup open clears the focus.
  frame({pressAt(1, 1), releaseAt(1, 1)}, [&] { addFocusable(*ui, later); EXPECT_EQ(ui->focusId, 0); });
}

TEST_F(UiFixture, ButtonPressDragAndRelease) {
  const Rect r1{10, 10, 100, 30}, r2{10, 50, 100, 30};
  const WidgetId b1 = widgetId(*ui, "one"), b2 = widgetId(*ui, "two");
  ButtonState s1, s2;
  auto draw = [&] {
    s1 = buttonBehavior(*ui, b1, r1, MouseButton::left);
    s2 = buttonBehavior(*ui, b2, r2, MouseButton::left);
  };
  frame({moveTo(20, 20)}, draw);
  EXPECT_TRUE(s1.hovered);
  frame({pressAt(20, 20)}, draw);
  EXPECT_TRUE(s1.pressed);
  EXPECT_TRUE(s1.held);
  frame({moveTo(20, 60)}, draw);  // dragged onto the other button
  EXPECT_TRUE(s1.held);
  EXPECT_FALSE(s1.hovered);
  EXPECT_FALSE(s2.hovered);
  EXPECT_NE(ui->hotId, b2);
  frame({releaseAt(20, 60)}, draw);
  EXPECT_FALSE(s1.clicked);
  EXPECT_FALSE(s2.clicked);
  EXPECT_EQ(ui->activeId, 0);
  // Press and release inside one frame: hovered, pressed and clicked together.
  frame({pressAt(20, 20), releaseAt(20, 20)}, draw);
  EXPECT_TRUE(s1.hovered && s1.pressed && s1.clicked);
}

TEST_F(UiFixture, PopupClosingRules) {
  const WidgetId menu = widgetId(*ui, "ctx"), item = widgetId(*ui, "item"), below = widgetId(*ui, "below");
  const Rect popup{300, 300, 100, 80}, belowRect{500, 500, 50, 20};
  ButtonState belowState;
  auto draw = [&] {
    belowState = buttonBehavior(*ui, below, belowRect, MouseButton::right);
    if (isPopupOpen(*ui, menu)) {
      setPopupRect(*ui, popup);
      const int32_t l = beginOverlay(*ui, popup);
      buttonBehavior(*ui, item, {300, 300, 100, 20}, MouseButton::left);
      endOverlay(*ui, l);
    }
  };
  // A right click opens the menu; that click and a right click in the next frame do not close it.
  frame({pressAt(510, 505, MouseButton::right), releaseAt(510, 505, MouseButton::right)}, [&] {
    draw();
    if (belowState.clicked) openPopup(*ui, menu, belowRect);
  });
  EXPECT_TRUE(isPopupOpen(*ui, menu));
  frame({pressAt(510, 505, MouseButton::right), releaseAt(510, 505, MouseButton::right)}, draw);
  EXPECT_TRUE(isPopupOpen(*ui, menu));
  // Two frames later a right click outside closes it and reaches no widget.
  frame({pressAt(510, 505, MouseButton::right), releaseAt(510, 505, MouseButton::right)}, draw);
  EXPECT_FALSE(isPopupOpen(*ui, menu));
  EXPECT_FALSE(belowState.pressed);
  EXPECT_FALSE(belowState.clicked);

  // A click on an overlay above the popup leaves it open.
  openPopup(*ui, menu, belowRect);
  const Rect dialog{600, 50, 150, 100};
  auto drawWithDialog = [&] {
    draw();
    const int32_t l = beginOverlay(*ui, dialog);
    setCanvasLayer(*ui->canvas, 5);
    ui->hitRegions.push_back({dialog, 5});
    setCanvasLayer(*ui->canvas, l + 1);
    endOverlay(*ui, l);
  };
  frame({}, drawWithDialog);
  frame({}, drawWithDialog);
  frame({pressAt(650, 80), releaseAt(650, 80)}, drawWithDialog);
  EXPECT_TRUE(isPopupOpen(*ui, menu));
  // Escape closes it and is used up.
  frame({keyEvent(Key::escape)}, [&] {
    draw();
    EXPECT_FALSE(keyPressed(*ui, Key::escape));
  });
  EXPECT_FALSE(isPopupOpen(*ui, menu));
}

TEST_F(UiFixture, OverlaysBlockTheWidgetsBelowFromTheNextFrame) {
  const WidgetId under = widgetId(*ui, "under");
  const Rect r{100, 100, 100, 40}, overlay{80, 80, 200, 200};
  ButtonState s;
  bool showOverlay = false;
  auto draw = [&] {
    s = buttonBehavior(*ui, under, r, MouseButton::left);
    if (showOverlay) {
      const int32_t l = beginOverlay(*ui, overlay);
      endOverlay(*ui, l);
    }
  };
  frame({moveTo(150, 120)}, draw);
  EXPECT_TRUE(s.hovered);
  showOverlay = true;
  frame({}, draw);
  EXPECT_TRUE(s.hovered);  // the overlay is known from the next frame on
  frame({}, draw);
  EXPECT_FALSE(s.hovered);
  // Modal blocking: with a modal dialog on layer 3, a layer-1 widget is never hovered.
  showOverlay = false;
  frame({}, draw);
  frame({}, [&] {
    ui->modalActive = true;
    ui->modalLayer = 3;
    setCanvasLayer(*ui->canvas, 1);
    s = buttonBehavior(*ui, under, r, MouseButton::left);
    setCanvasLayer(*ui->canvas, 0);
  });
  EXPECT_FALSE(s.hovered);
}

TEST_F(UiFixture, DragHandlesWinOverWidgetsBelow) {
  const WidgetId handle = widgetId(*ui, "split"), button = widgetId(*ui, "btn");
  const Rect handleRect{100, 0, 6, 400}, buttonRect{50, 50, 100, 30};
  DragResult d;
  ButtonState b;
  auto draw = [&] {
    b = buttonBehavior(*ui, button, buttonRect, MouseButton::left);
    d = dragBehavior(*ui, handle, handleRect);
  };
  frame({moveTo(102, 60)}, draw);
  EXPECT_TRUE(d.hovered);
  EXPECT_TRUE(b.hovered);  // no handle known yet
  frame({}, draw);
  EXPECT_TRUE(d.hovered);
  EXPECT_FALSE(b.hovered);
  frame({pressAt(102, 60)}, draw);
  EXPECT_TRUE(d.held);
  frame({moveTo(130, 60)}, draw);
  EXPECT_TRUE(d.held);
  EXPECT_FALSE(b.hovered);  // the button is not active: another widget holds the pointer
  frame({releaseAt(130, 60)}, draw);
  EXPECT_FALSE(d.held);
  // The handle's area is solid for the window's hit test.
  EXPECT_FALSE(uiHitTest(*ui, 102, 60));
}

TEST_F(UiFixture, NestedScrollAreasAndTheWindowHitTest) {
  const WidgetId outer = widgetId(*ui, "scrollOuter"), inner = widgetId(*ui, "scrollInner");
  const Rect outerRect{0, 0, 400, 400}, innerRect{50, 50, 200, 200};
  double outerAmount = 0, innerAmount = 0;
  auto draw = [&] {
    innerAmount = scrollBehavior(*ui, inner, innerRect, 30, 10);
    outerAmount = scrollBehavior(*ui, outer, outerRect, 30, 10);
    buttonBehavior(*ui, widgetId(*ui, "inside"), {60, 60, 40, 20}, MouseButton::left);
    addHitRegion(*ui, {60, 60, 40, 20});
  };
  frame({moveTo(100, 100), wheel(2)}, draw);
  EXPECT_EQ(innerAmount, 60);
  EXPECT_EQ(outerAmount, 0);
  frame({moveTo(300, 300), wheel(-1)}, draw);
  EXPECT_EQ(innerAmount, 0);
  EXPECT_EQ(outerAmount, -30);
  // The window's question: a scroll area yes, its scroll bar no, a widget region inside it no.
  EXPECT_TRUE(uiHitTest(*ui, 100, 100));
  EXPECT_TRUE(uiHitTest(*ui, 245, 100));  // the inner bar, over the outer area
  EXPECT_TRUE(platform->hitTest(100, 100));
  EXPECT_FALSE(uiHitTest(*ui, 395, 100));  // the outer bar
  EXPECT_FALSE(uiHitTest(*ui, 70, 70));    // the solid region
  EXPECT_FALSE(uiHitTest(*ui, 500, 500));
  // A pinch gesture stays with the area where it began.
  InputEvent pinch;
  pinch.kind = InputEventKind::touchScroll;
  pinch.x = 100;
  pinch.y = 100;
  pinch.dy = 12;
  frame({pinch}, draw);
  EXPECT_EQ(innerAmount, 12);
  pinch.continues = 1;
  pinch.x = pinch.y = 300;
  frame({pinch}, draw);
  EXPECT_EQ(innerAmount, 12);
  EXPECT_EQ(outerAmount, 0);
}

TEST_F(UiFixture, TheHitTestClosureHoldsTheContextWeakly) {
  ASSERT_TRUE(platform->hitTest);
  std::weak_ptr<UiContext> weak = ui;
  ui.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(platform->hitTest(10, 10));
}

TEST_F(UiFixture, KeyboardPanAboveAnOnScreenKeyboard) {
  window->keyboardInset = 300;
  const WidgetId field = widgetId(*ui, "field");
  auto draw = [&] {
    addFocusable(*ui, field);
    setTextFieldRect(*ui, {10, 700, 200, 30});
  };
  window->height = 800;
  frame({}, [&] { draw(); setFocus(*ui, field); });
  EXPECT_EQ(ui->panTarget, 242);
  EXPECT_GT(ui->panY, 0);
  EXPECT_LT(ui->panY, 242);
  EXPECT_TRUE(ui->redraw);
  for (int i = 0; i < 60 && ui->panY != 242; ++i) frame({}, draw);
  EXPECT_EQ(ui->panY, 242);
  EXPECT_EQ(ui->canvas->panY, 242);
  // Pointer events move into UI coordinates.
  handleUiEvent(*ui, moveTo(10, 100));
  EXPECT_EQ(ui->pointerY, 342);
  // With the keyboard gone the UI comes back down.
  window->keyboardInset = 0;
  for (int i = 0; i < 60 && ui->panY != 0; ++i) frame({}, draw);
  EXPECT_EQ(ui->panY, 0);
}

TEST_F(UiFixture, TextInputRequestsToTheWindow) {
  const WidgetId field = widgetId(*ui, "field");
  auto draw = [&](bool changed) {
    addFocusable(*ui, field);
    requestTextInput(*ui, "hello", 1, 3, {5, 5, 1, 12});
    if (changed) markTextChanged(*ui);
  };
  frame({}, [&] { draw(false); setFocus(*ui, field); });
  EXPECT_EQ(window->textInputRequests, 1);
  EXPECT_EQ(window->textInputText, "hello");
  EXPECT_EQ(window->textInputStart, 1);
  EXPECT_EQ(window->textInputEnd, 3);
  frame({}, [&] { draw(false); });
  EXPECT_EQ(window->textInputRequests, 1);
  frame({}, [&] { draw(true); });
  EXPECT_EQ(window->textInputRequests, 2);
  // The cursor reaches the platform window only when it changes.
  frame({}, [&] { draw(false); ui->cursor = CursorKind::iBeam; });
  frame({}, [&] { draw(false); ui->cursor = CursorKind::iBeam; });
  EXPECT_EQ(platform->count("setCursor curIBeam"), 1);
}

TEST_F(UiFixture, TooltipDelayAndPlacement) {
  const WidgetId id = widgetId(*ui, "tip");
  const Rect r{700, 560, 100, 40};
  auto draw = [&] {
    buttonBehavior(*ui, id, r, MouseButton::left);
    tooltip(*ui, "A tip that is fairly long");
    drawTooltip(*ui);
  };
  frame({moveTo(780, 590)}, draw, 0.1);
  EXPECT_TRUE(ui->shownTooltip.empty());
  int frames = 0;
  while (ui->shownTooltip.empty() && frames < 20) {
    frame({}, draw, 0.1);
    ++frames;
  }
  // Hot since the end of the first frame (time 0.1); shown once more than 0.45 s have passed.
  EXPECT_NEAR(ui->time, 0.6, 1e-9);
  // Placed above the pointer and moved left to end 4 px before the window's right edge: the last
  // batch of layer 10 holds the shadow, the box and the text.
  ASSERT_GE(ui->canvas->layers.size(), 11u);
  const double w = measureText(*font, "A tip that is fairly long", smallFontSize(*ui) + 1);
  const CanvasVertexList& v = ui->canvas->vertices;
  const DrawBatch& b = ui->canvas->layers[10].front();
  const CanvasVertex& box = v[size_t(b.first) + 6];  // the rounded box after the shadow
  EXPECT_FLOAT_EQ(box.p[0] - box.p[2], float(800 - (w + 14) - 4));
  EXPECT_FLOAT_EQ(box.p[1] - box.p[3], float(590 - 28));
  // Not while the left button is held.
  frame({pressAt(780, 590)}, draw, 0.1);
  EXPECT_TRUE(ui->shownTooltip.empty());
  frame({releaseAt(780, 590)}, draw, 0.1);
  // Coming from another widget less than 0.45 s ago: not shown.
  const WidgetId other = widgetId(*ui, "other");
  frame({moveTo(10, 10)}, [&] { buttonBehavior(*ui, other, {0, 0, 50, 50}, MouseButton::left); drawTooltip(*ui); }, 0.1);
  frame({moveTo(780, 590)}, draw, 0.1);
  frame({}, draw, 0.1);
  EXPECT_TRUE(ui->shownTooltip.empty());
}

TEST_F(UiFixture, HoverTipNeverShowsForChangingText) {
  const Rect row{0, 0, 200, 20};
  for (int i = 0; i < 10; ++i) {
    frame({moveTo(5, 5)}, [&] {
      hoverTip(*ui, "row " + std::to_string(i), row);
      drawTooltip(*ui);
    }, 0.2);
    EXPECT_TRUE(ui->shownTooltip.empty());
  }
  for (int i = 0; i < 4; ++i)
    frame({}, [&] {
      hoverTip(*ui, "steady", row);
      drawTooltip(*ui);
    }, 0.2);
  EXPECT_EQ(ui->shownTooltip, "steady");
}

TEST_F(UiFixture, HelpHooks) {
  std::vector<std::string> reported;
  ui->widgetReport = [&](const std::string& context, const std::string& label) { reported.push_back(context + "/" + label); };
  ui->helpLookup = [](const std::string&, const std::string& label) { return label == "Save" ? 7 : -1; };
  frame({moveTo(15, 15)}, [&] {
    ui->contextLabel = "File";
    noteWidget(*ui, "", {0, 0, 100, 100});
    noteWidget(*ui, "Save", {0, 0, 100, 100});
    noteWidget(*ui, "Open", {0, 0, 100, 100});
  }, 0.5);
  EXPECT_EQ(reported, (std::vector<std::string>{"File/Save", "File/Open"}));
  EXPECT_EQ(ui->helpIndex, 7);
  EXPECT_EQ(helpTopicUnderPointer(*ui), 7);
  frame({}, [&] { noteWidget(*ui, "Save", {0, 0, 100, 100}); }, 0.5);
  EXPECT_DOUBLE_EQ(helpHoverTime(*ui), 0.5);
}

TEST_F(UiFixture, EllipsizeAndMetrics) {
  const std::string word = "Wxyzq";
  const double size = 13;
  const double two = measureText(*font, "Wx", size), ell = measureText(*font, "\xe2\x80\xa6", size);
  EXPECT_EQ(ellipsize(*ui, word, two + ell, size), "Wx\xe2\x80\xa6");
  EXPECT_EQ(ellipsize(*ui, word, two + ell - 0.01, size), "W\xe2\x80\xa6");
  EXPECT_EQ(ellipsize(*ui, word, 1, size), "\xe2\x80\xa6");
  EXPECT_EQ(ellipsize(*ui, word, 1000, size), word);
  makeUi(800, 600, 1.5);
  frame({});
  EXPECT_EQ(fontSize(*ui), 20);  // round(19.5)
  EXPECT_EQ(smallFontSize(*ui), 17);
  EXPECT_EQ(headingSize(*ui), 21);
  EXPECT_EQ(rowHeight(*ui), 36);
  EXPECT_EQ(itemHeight(*ui), 33);
  EXPECT_EQ(spacing(*ui), 9);
  EXPECT_EQ(padding(*ui), 12);
  EXPECT_EQ(cornerRadius(*ui), 6);
  EXPECT_EQ(tileHeight(*ui), 99);
  EXPECT_EQ(touchSize(*ui, 10, 30), 15);
  ui->touchInput = true;
  EXPECT_EQ(touchSize(*ui, 10, 30), 45);
}

TEST_F(UiFixture, PerIdStates) {
  const WidgetId id = widgetId(*ui, "x");
  fieldState(*ui, id).editText = "abc";
  EXPECT_EQ(fieldState(*ui, id).editText, "abc");
  popupState(*ui, id).flag = true;
  EXPECT_EQ(fieldState(*ui, id).editText, "");  // replaced by a new object each time
  EXPECT_FALSE(popupState(*ui, id).flag);
  const WidgetId s = widgetId(*ui, "scroll"), p = widgetId(*ui, "pop");
  scrollState(*ui, s).offset = 120;
  scrollState(*ui, s).dragging = true;
  popupState(*ui, p).height = 50;
  resetScrollStates(*ui);
  EXPECT_EQ(scrollState(*ui, s).offset, 0);
  EXPECT_FALSE(scrollState(*ui, s).dragging);
  EXPECT_EQ(popupState(*ui, p).height, 50);
}

TEST_F(UiFixture, DropFrameInputForgetsTheFailedFrame) {
  handleUiEvent(*ui, pressAt(10, 10));
  handleUiEvent(*ui, keyEvent(Key::enter));
  beginUiFrame(*ui, 0.1);
  buttonBehavior(*ui, widgetId(*ui, "b"), {0, 0, 50, 50}, MouseButton::left);
  openPopup(*ui, 5, {});
  dropFrameInput(*ui);
  EXPECT_FALSE(ui->buttonPressed[MouseButton::left]);
  EXPECT_TRUE(ui->keyEvents.empty());
  EXPECT_EQ(ui->activeId, 0);
  EXPECT_EQ(ui->popupId, 0);
  frame({});
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

using namespace uitest;

TEST_F(UiFixture, CaretNudgeTurnsIntoArrowKeys) {
  const WidgetId field = widgetId(*ui, "field");
  frame({}, [&] { addFocusable(*ui, field); setFocus(*ui, field); });
  ASSERT_TRUE(ui->textInputOn);
  const double cw = measureText(*font, "0", 13), lh = 1.5 * 13;
  auto nudge = [](double dx, double dy, int32_t active) {
    InputEvent e;
    e.kind = InputEventKind::caretNudge;
    e.dx = dx;
    e.dy = dy;
    e.nudgeActive = active;
    return e;
  };
  auto keys = [&] {
    std::string out;
    for (const KeyPress& k : ui->keyEvents) out += k.key == Key::left ? 'L' : k.key == Key::right ? 'R' : k.key == Key::up ? 'U' : 'D';
    return out;
  };
  frame({nudge(3 * cw, 0, 1)}, [&] { addFocusable(*ui, field); EXPECT_EQ(keys(), "RRR"); });
  frame({nudge(cw, 2 * lh, 1)}, [&] { addFocusable(*ui, field); EXPECT_EQ(keys(), "LLDD"); });
  frame({nudge(0, 0, 0), nudge(-cw, 0, 1)}, [&] { addFocusable(*ui, field); EXPECT_EQ(keys(), "L"); });
  // Without text input the drag makes no keys.
  frame({});
  frame({});
  ASSERT_FALSE(ui->textInputOn);
  frame({nudge(5 * cw, 0, 1)}, [&] { EXPECT_EQ(keys(), ""); });
}

TEST_F(UiFixture, GesturesScaleAndLeaving) {
  InputEvent turn;
  turn.kind = InputEventKind::turn;
  turn.x = 50;
  turn.y = 60;
  turn.dx = 0.25;
  InputEvent more = turn;
  more.continues = 1;
  frame({turn, more}, [&] {
    EXPECT_TRUE(ui->turnStarted);
    EXPECT_DOUBLE_EQ(ui->turnAmount, 0.5);
    EXPECT_EQ(ui->pointerX, 50);
  });
  frame({}, [&] { EXPECT_EQ(ui->turnAmount, 0); });
  InputEvent scaleEvent;
  scaleEvent.kind = InputEventKind::scale;
  scaleEvent.scale = 2;
  ui->zoom = 1.25;
  handleUiEvent(*ui, scaleEvent);
  EXPECT_EQ(ui->scale, 2.5);
  InputEvent leave;
  leave.kind = InputEventKind::pointerLeave;
  handleUiEvent(*ui, leave);
  EXPECT_EQ(ui->pointerX, -1e6);
}

}  // namespace
}  // namespace mirsel
