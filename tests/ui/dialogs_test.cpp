// Dialog windows over scripted frames: placement and fitting as the window changes, the hidden first
// frame, dragging, the grip, Escape between two modals, the body turning into a scroll area, what a
// modal blocks; and the master-detail layout, dialog fitting and revealing a range of the body.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ui/frame_helpers.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel::uitest {
namespace {

class DialogTest : public UiFixture {
 protected:
  DialogPtr dlg = std::make_shared<DialogState>();
  double askW = 400, askH = 300;
  bool resizable = false;
  bool shown = false;
  std::function<void()> content;
  std::function<void()> before;  // drawn under the dialog, on the window's own layer

  void SetUp() override {
    UiFixture::SetUp();
    dlg->open = true;
  }
  void resize(double w, double h) {
    window->width = int32_t(w);
    window->height = int32_t(h);
  }
  void run(const std::vector<InputEvent>& events = {}) {
    frame(events, [&] {
      if (before) before();
      shown = beginDialog(*ui, "prefs", "Preferences", dlg, askW, askH,
                          kStandardDialog | (resizable ? DialogFlags::dfResizable : DialogFlags::dfNone));
      if (!shown) return;
      if (content) content();
      endDialog(*ui);
    });
  }
  // A body of one block of the given height.
  void bodyOf(double h) {
    content = [this, h] { nextRect(*ui, h - spacing(*ui), 0); };
  }
};

TEST_F(DialogTest, HiddenForOneFrameThenCentredAtFourTenths) {
  uiTrail.clear();
  bool hidden = true;
  content = [&] { hidden = ui->windows.back().hiddenFrame; };
  run();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(ui->redraw);
  EXPECT_FALSE(drewColor(*canvas, {0, 0, 0, 0.25f}, DrawMode::solid));  // no veil yet
  EXPECT_EQ(uiTrail, std::vector<std::string>{"Window: Preferences"});
  // Everything of the first frame is clipped away.
  for (const auto& layer : canvas->layers)
    for (const DrawBatch& b : layer)
      if (b.count > 0 && b.hasClip) {
        EXPECT_EQ(b.clip.w * b.clip.h, 0);
      }
  run();
  EXPECT_FALSE(hidden);
  EXPECT_TRUE(drewColor(*canvas, {0, 0, 0, 0.25f}, DrawMode::solid));
  EXPECT_EQ(dlg->rect.x, 200);
  EXPECT_EQ(dlg->rect.y, 120);
  EXPECT_EQ(dlg->rect.w, 400);
  EXPECT_EQ(dlg->rect.h, 300);
  // Not drawn for a frame: hidden again when it comes back, and where it was.
  frame({});
  run();
  EXPECT_TRUE(hidden);
  EXPECT_EQ(dlg->rect.x, 200);
  // Closed: nothing is begun.
  dlg->open = false;
  run();
  EXPECT_FALSE(shown);
}

TEST_F(DialogTest, SqueezedByANarrowWindowThenRecentredForFourFrames) {
  askW = 600;
  bodyOf(400);
  run();
  run();
  resize(400, 600);  // room 384
  run();
  EXPECT_EQ(dlg->rect.w, 384);
  EXPECT_EQ(dlg->rect.x, 8);
  EXPECT_TRUE(dlg->fitted);
  // The body needed 400 at the width it had; squeezed, the dialog grows to its content.
  const double grown = std::ceil(32 + dlg->contentHeight + 2 * 8);
  run();
  EXPECT_EQ(dlg->rect.h, grown);
  EXPECT_EQ(dlg->rect.y, std::max(std::round((600 - grown) * 0.4), 8.0));
  // Never narrower than 200: the window 180 wide gives 200 at x 0.
  resize(180, 600);
  run();
  EXPECT_EQ(dlg->rect.w, 200);
  EXPECT_EQ(dlg->rect.x, 0);
  // Widened: back to its asked size and centred for four frames while the window keeps changing.
  const double widths[] = {800, 900, 1000, 1100, 1200};
  const double expectX[] = {100, 150, 200, 250, 250};
  for (int i = 0; i < 5; ++i) {
    resize(widths[i], 600);
    run();
    EXPECT_EQ(dlg->rect.w, 600);
    EXPECT_EQ(dlg->rect.h, 300);
    EXPECT_EQ(dlg->rect.x, expectX[i]) << i;
  }
  EXPECT_FALSE(dlg->fitted);
}

TEST_F(DialogTest, SqueezedDialogThatWasMovedKeepsItsHeight) {
  askW = 600;
  run();
  run();
  // Drag the title bar by (-50, -70).
  run({pressAt(150, 130)});
  run({moveTo(100, 60)});
  run({releaseAt(100, 60)});
  EXPECT_TRUE(dlg->moved);
  EXPECT_EQ(dlg->rect.x, 50);
  EXPECT_EQ(dlg->rect.y, 50);
  resize(400, 600);
  run();
  EXPECT_EQ(dlg->rect.x, 8);
  EXPECT_EQ(dlg->rect.y, 50);
  // A drag never takes it out of the window.
  run({pressAt(100, 60)});
  run({moveTo(-300, -300)});
  run({releaseAt(-300, -300)});
  EXPECT_EQ(dlg->rect.x, 8);  // squeezed: centred across again
  EXPECT_EQ(dlg->rect.y, 0);
}

TEST_F(DialogTest, ResizableDialogReturnsToItsSavedRect) {
  resizable = true;
  askW = 500;
  run();
  run();
  run({pressAt(200, 130)});
  run({moveTo(150, 60)});
  run({releaseAt(150, 60)});
  const Rect own = dlg->rect;
  EXPECT_EQ(own.x, 100);
  EXPECT_EQ(own.y, 50);
  resize(400, 250);
  run();
  EXPECT_TRUE(dlg->fitted);
  EXPECT_EQ(dlg->rect.w, 384);
  EXPECT_EQ(dlg->rect.h, 234);
  EXPECT_EQ(dlg->rect.x, 8);
  EXPECT_EQ(dlg->rect.y, 16);  // moved: y stays, then the clamp keeps it inside
  resize(800, 600);
  run();
  EXPECT_FALSE(dlg->fitted);
  EXPECT_EQ(dlg->rect.x, own.x);
  EXPECT_EQ(dlg->rect.y, own.y);
  EXPECT_EQ(dlg->rect.w, own.w);
  EXPECT_EQ(dlg->rect.h, own.h);
}

TEST_F(DialogTest, GripLimits) {
  resizable = true;
  struct Case {
    double askW, askH, minW, minH;
  };
  for (const Case k : {Case{600, 400, 300, 200}, Case{300, 200, 200, 120}}) {
    dlg = std::make_shared<DialogState>();
    dlg->open = true;
    askW = k.askW;
    askH = k.askH;
    run();
    run();
    const Rect r = dlg->rect;
    const double gx = r.x + r.w - 5, gy = r.y + r.h - 5;
    run({pressAt(gx, gy)});
    EXPECT_EQ(ui->cursor, CursorKind::sizeNWSE);
    run({moveTo(0, 0)});
    EXPECT_EQ(dlg->rect.w, k.minW);
    EXPECT_EQ(dlg->rect.h, k.minH);
    run({moveTo(5000, 5000)});
    EXPECT_EQ(dlg->rect.w, 800 - r.x);
    EXPECT_EQ(dlg->rect.h, 600 - r.y);
    run({releaseAt(5000, 5000)});
  }
}

TEST_F(DialogTest, EscapeClosesOnlyTheModalOnTopLastFrame) {
  DialogPtr second = std::make_shared<DialogState>();
  second->open = true;
  int32_t layerA = -1, layerB = -1;
  auto both = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      if (beginDialog(*ui, "a", "A", dlg, 400, 300, kStandardDialog)) {
        layerA = canvasLayer(*canvas);
        endDialog(*ui);
      }
      if (beginDialog(*ui, "b", "B", second, 300, 200, kStandardDialog)) {
        layerB = canvasLayer(*canvas);
        endDialog(*ui);
      }
    });
  };
  both({});
  EXPECT_GT(layerB, layerA + 1);
  both({keyEvent(Key::escape, modShift)});
  EXPECT_TRUE(dlg->open);
  EXPECT_FALSE(second->open);
  both({keyEvent(Key::escape)});  // B was on top last frame; A stays
  EXPECT_TRUE(dlg->open);
  both({keyEvent(Key::escape)});
  EXPECT_FALSE(dlg->open);
}

TEST_F(DialogTest, WidgetsKeepTheirIdentitiesWhenTheBodyStartsScrolling) {
  double extra = 0;
  WidgetId okId = 0;
  bool scrolls = false;
  content = [&] {
    nextRect(*ui, extra, 0);
    button(*ui, "OK");
    okId = ui->lastId;
    scrolls = ui->windows.back().scrolls;
  };
  run();
  run();
  const WidgetId before = okId;
  EXPECT_FALSE(scrolls);
  extra = 1000;
  run();
  EXPECT_FALSE(scrolls);  // measured this frame, scrolling from the next
  run();
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(okId, before);
  // The body's content is measured through the scroll area now.
  EXPECT_NEAR(dlg->contentHeight, 1000 + spacing(*ui) + rowHeight(*ui) + spacing(*ui), 1e-9);
}

TEST_F(DialogTest, TinyWindowNeverShowsADialogNotYetPlaced) {
  resize(150, 400);
  run();
  EXPECT_FALSE(shown);
  EXPECT_FALSE(dlg->placed);
  resize(800, 600);
  run();
  run();
  EXPECT_TRUE(shown);
  // Placed: drawn where it is, without fitting, when the window becomes tiny.
  resize(150, 100);
  run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(dlg->rect.x, 200);
  EXPECT_EQ(dlg->rect.w, 400);
}

TEST_F(DialogTest, LowerLayersGetNoPointerUnderAModal) {
  bool clicked = false;
  before = [&] { clicked |= buttonEx(*ui, 5, "Below", {20, 20, 80, 24}, ButtonKind::normal, Icon::none, false, false); };
  run();
  run();
  run({pressAt(30, 30)});
  run({releaseAt(30, 30)});
  EXPECT_FALSE(clicked);
  // The close button closes it; the window below is free from the next frame on.
  const double cx = 200 + 400 - 30 + 12, cy = 120 + 4 + 12;
  run({pressAt(cx, cy)});
  run({releaseAt(cx, cy)});
  EXPECT_FALSE(dlg->open);
  run();
  run({pressAt(30, 30)});
  run({releaseAt(30, 30)});
  EXPECT_TRUE(clicked);
}

TEST_F(DialogTest, FooterStripAndFullWindowDialog) {
  Rect footerBox, contentRect;
  content = [&] {
    contentRect = dialogContentRect(*ui);
    nextRect(*ui, 50, 0);
    dialogFooter(*ui, 0);
    footerBox = layoutRect(*ui);
  };
  run();
  run();
  const double p = 8, fh = rowHeight(*ui) + 2 * spacing(*ui);
  EXPECT_EQ(dlg->footerHeight, fh);
  EXPECT_EQ(contentRect.x, 200 + p);
  EXPECT_EQ(contentRect.y, 120 + 32 + p);
  EXPECT_EQ(contentRect.h, 300 - 32 - 2 * p - fh);
  EXPECT_EQ(footerBox.y, 120 + 300 - p - fh + spacing(*ui));
  EXPECT_EQ(footerBox.h, fh - spacing(*ui));
  // The context's own dialog fills its window, with no title bar.
  ui->dialog = dlg;
  run();
  EXPECT_EQ(dlg->rect.w, 800);
  EXPECT_EQ(contentRect.y, p);
  // Another context's dialog is not shown here.
  auto other = std::make_shared<UiContext>();
  dlg->owner = other;
  ui->dialog = nullptr;
  run();
  EXPECT_FALSE(shown);
}

TEST_F(DialogTest, AFooterWhoseRowStacksIsMeasuredForTheNextFrame) {
  askW = 240;
  content = [&] {
    nextRect(*ui, 20, 0);
    dialogFooter(*ui, 0);
    beginRow(*ui, rowHeight(*ui), {120, 120});  // wider than the 224-pixel footer: stacked
    button(*ui, "Cancel");
    button(*ui, "Save", ButtonKind::primary);
    endRow(*ui);
  };
  run();
  run();
  const double one = rowHeight(*ui) + 2 * spacing(*ui);
  const double stacked = std::ceil(2 * rowHeight(*ui) + spacing(*ui) + spacing(*ui) + spacing(*ui));
  EXPECT_EQ(dlg->footerMeasured, stacked);
  EXPECT_GT(stacked, one);
  run();
  EXPECT_EQ(dlg->footerHeight, stacked);
  // A footer that fits again is measured as nothing, and the asked height comes back.
  content = [&] {
    dialogFooter(*ui, 0);
    button(*ui, "Close", ButtonKind::primary);
  };
  run();
  EXPECT_EQ(dlg->footerMeasured, 0);
  run();
  EXPECT_EQ(dlg->footerHeight, one);
}

TEST_F(DialogTest, AFrameThatFailedInsideADialogLeavesNoStaleEntry) {
  run();
  run();
  EXPECT_THROW(frame({}, [&] {
                 beginDialog(*ui, "prefs", "Preferences", dlg, askW, askH, kStandardDialog);
                 throw std::runtime_error("widget failed");
               }),
               std::runtime_error);
  dropFrameInput(*ui);
  size_t depth = 99;
  content = [&] { depth = ui->windows.size(); };
  run();
  EXPECT_EQ(depth, 1u);
  EXPECT_TRUE(ui->windows.empty());
}

// ---- master-detail and fitting ----

TEST_F(DialogTest, MasterDetailWideNarrowAndBack) {
  bool detail = true;
  MasterDetailLayout l;
  const Rect r{10, 10, 640, 400};
  frame({}, [&] { l = masterDetail(*ui, r, 240, 8, 640, detail, "Tools"); });
  EXPECT_TRUE(l.showList && l.showDetail);
  EXPECT_FALSE(detail);
  EXPECT_EQ(l.detail.x, 10 + 240 + 8);
  EXPECT_EQ(l.detail.w, 640 - 248);
  detail = true;
  auto narrow = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      l = masterDetail(*ui, r, 240, 8, 641, detail, "Tools");
    });
  };
  narrow({});
  EXPECT_FALSE(l.showList);
  EXPECT_TRUE(l.showDetail);
  EXPECT_EQ(l.detail.y, 10 + rowHeight(*ui) + 6);
  EXPECT_EQ(l.detail.h, 400 - rowHeight(*ui) - 6);
  const double backW = 44 + textWidth(*ui, "Tools", 0, 0);
  narrow({pressAt(10 + backW - 2, 15)});
  narrow({releaseAt(10 + backW - 2, 15)});
  EXPECT_FALSE(detail);
  EXPECT_TRUE(ui->redraw);
  EXPECT_TRUE(l.showDetail);  // the click frame still lays out the detail
  narrow({});
  EXPECT_TRUE(l.showList);
  EXPECT_FALSE(l.showDetail);
  EXPECT_EQ(l.list.w, 640);
}

TEST_F(DialogTest, FitDialogHeight) {
  DialogState d;
  EXPECT_EQ(fitDialogHeight(*ui, d, 500), 500);
  d.contentHeight = 100;
  d.footerHeight = 40;
  EXPECT_EQ(fitDialogHeight(*ui, d, 500), 188);
  EXPECT_EQ(fitDialogHeight(*ui, d, 150), 150);
  d.contentHeight = NAN;
  EXPECT_EQ(fitDialogHeight(*ui, d, 150), 150);
}

TEST_F(DialogTest, RevealInDialogScrollsJustEnough) {
  bool revealed = true;
  double top = 0, bottom = 0;
  content = [&] {
    nextRect(*ui, 1000, 0);
    if (bottom > 0) revealed = revealInDialog(*ui, top, bottom);
  };
  run();
  run();
  run();
  ScrollState& st = scrollState(*ui, widgetId(*ui, "scrollwin" + std::string("prefs")));
  ASSERT_GT(st.contentHeight, st.view.h);
  const double vt = st.view.y, vh = st.view.h, sp = spacing(*ui);
  // Already in view: true, no change.
  top = vt + 20;
  bottom = vt + 40;
  run();
  EXPECT_TRUE(revealed);
  EXPECT_EQ(st.offset, 0);
  // Below: the bottom plus the spacing touches the view's bottom.
  top = vt + 300;
  bottom = vt + 320;
  run();
  EXPECT_FALSE(revealed);
  EXPECT_EQ(st.offset, bottom + sp - (vt + vh));
  // Never beyond the content.
  top = vt + 5000;
  bottom = vt + 5020;
  run();
  EXPECT_EQ(st.offset, st.contentHeight - vh);
  // Without a dialog: true.
  frame({}, [&] { EXPECT_TRUE(revealInDialog(*ui, 0, 10000)); });
}

// A full-screen frame of a scrolled dialog of 200 widgets of every kind draws in a handful of draws,
// not one per widget, clip or text run: no more than 12 (a peer immediate-mode UI needs 3 for the
// same dialog), counted on the recording backend, at two scroll offsets.
TEST_F(DialogTest, ABigScrolledDialogDrawsInAFewDraws) {
  makeUi(1920, 1080, 1.0);
  askW = 800;
  askH = 900;
  std::vector<double> numbers(200, 12.5);
  std::vector<int32_t> choices(200, 1);
  std::vector<std::string> texts(200, "Pocket 1");
  std::vector<char> checks(200, 0);
  const std::vector<std::string> items{"Millimetres", "Inches", "Points"};
  content = [&] {
    for (size_t i = 0; i < 200; ++i) {
      const std::string name = "Setting " + std::to_string(i);
      switch (i % 6) {
        case 0:
          label(*ui, name);
          break;
        case 1:
          numberRow(*ui, name, numbers[i], 0, 100, 0.5, 2, "mm", 0);
          break;
        case 2:
          button(*ui, name);
          break;
        case 3: {
          bool b = checks[i] != 0;
          checkbox(*ui, name, b);
          break;
        }
        case 4: comboRow(*ui, name, choices[i], items, 0); break;
        default: passwordField(*ui, name, texts[i], "Name", 0, false, false); break;
      }
    }
    dialogFooter(*ui, 0);
    button(*ui, "Close", ButtonKind::primary);
  };
  run();
  run();
  for (double part : {0.25, 0.6}) {
    ScrollState& body = scrollState(*ui, widgetId(*ui, "scrollwinprefs"));
    ASSERT_GT(body.contentHeight, body.view.h);
    body.offset = std::floor((body.contentHeight - body.view.h) * part) + 0.5;
    gpu.clear();
    run();
    int32_t draws = 0;
    for (const std::string& call : gpu.calls) draws += call.rfind("gpuDrawIndexed(", 0) == 0;
    EXPECT_GE(draws, 1) << part;
    EXPECT_LE(draws, 12) << part;
    EXPECT_EQ(draws, canvas->lastDrawCount) << part;
  }
}

}  // namespace
}  // namespace mirsel::uitest
