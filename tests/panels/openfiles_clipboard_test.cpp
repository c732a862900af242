// Paste against real clipboards: the build tree's X server with xclip as the other program, and a
// private headless sway (whose data control wl-copy needs) with wl-copy. Each kind another
// program offers is taken by its own step of Paste.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/platform/clipboardpeers.h"
#include "actions/collect.h"
#include "openfiles_support.h"

namespace mirsel {
namespace {

// One offer of another program and what Paste makes of it.
struct ClipboardOffer {
  const char* type;
  std::string bytes;
  std::string step;  // the undo step Paste records
  bool picture = false;
};

class OpenFilesClipboardTest : public OpenFilesTest {
 protected:
  // What every clipboard offers in turn: a file list, a picture, an SVG drawing, and text holding
  // a DXF drawing, a LightBurn project, or a file's URI.
  std::vector<ClipboardOffer> offers() {
    const std::string dxf = file("plan.dxf", kOpenDxf);
    return {
        {"text/uri-list", "file://" + dxf + "\r\n", "Import plan.dxf"},
        {"image/png", openFilesPng(), "Import image", true},
        {"image/svg+xml", kOpenSvg, "Import pasted SVG"},
        {kTextType, kOpenDxf, "Import pasted DXF"},
        {kTextType, kOpenLightBurn, "Import pasted LightBurn shapes"},
        {kTextType, "file://" + dxf + "\n", "Import plan.dxf"},
    };
  }
  // Pastes each offer, put on the clipboard by `offer`, and checks the step it made.
  void pasteEach(const std::function<void(const ClipboardOffer&)>& offer) {
    for (const ClipboardOffer& o : offers()) {
      offer(o);
      const size_t steps = app.document->undoStack.size();
      pasteCommand(app);
      if (o.picture) {
        ASSERT_TRUE(actionsOf(app).imagePending) << o.type << ": " << app.status.message;
        waitForFlag(calcWorkerState().imageDone);
        collectBackgroundResults(app, 0);
      }
      ASSERT_EQ(app.document->undoStack.size(), steps + 1) << o.type << ": " << app.status.message;
      EXPECT_EQ(undoTopName(*app.document), o.step) << o.type;
    }
    const Toolpath& laser = app.document->toolpaths.at(0);
    EXPECT_EQ(laser->name, "Outline") << "the pasted LightBurn layer's operation";
  }
  const char* kTextType = "UTF8_STRING";
};

// The clipboard of the build tree's X server.
class OpenFilesX11Test : public OpenFilesClipboardTest {
 protected:
  void SetUp() override {
    window = newWindow("mirsel open files", 64, 64, false);
    app.window = window;
  }
  void TearDown() override {
    // Taking the clipboard back ends the xclip that served it.
    clearClipboard(*window);
    (void)pollEvents(*window);
    closeWindow(*window);
  }
  void offer(const ClipboardOffer& o) {
    testutil::offerWithXclip(*window, o.bytes, o.type, [&](Window& w) {
      const std::string type = o.type;
      if (type == "text/uri-list") return hasClipboardFiles(w);
      if (type == "image/png") return hasClipboardImage(w);
      if (type == "image/svg+xml") return hasClipboardSvg(w);
      return clipboardText(w) == o.bytes;
    });
  }
  WindowRef window;
};

TEST_F(OpenFilesX11Test, EachOfferOfXclipIsTakenByItsStep) {
  pasteEach([this](const ClipboardOffer& o) { offer(o); });
}

class OpenFilesWaylandTest : public OpenFilesClipboardTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wayland.start("mirsel open files"));
    app.window = wayland.window;
  }
  void offer(const ClipboardOffer& o) {
    testutil::offerWithWlCopy(*wayland.window, o.bytes,
                              std::string(o.type) == kTextType ? "text/plain;charset=utf-8" : o.type);
  }
  testutil::WaylandClipboardSession wayland;
};

TEST_F(OpenFilesWaylandTest, EachOfferOfWlCopyIsTakenByItsStep) {
  pasteEach([this](const ClipboardOffer& o) { offer(o); });
}

}  // namespace
}  // namespace mirsel
