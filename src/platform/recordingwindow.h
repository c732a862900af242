// A platform window for tests of the modules above: it records every call as a line of text
// ("setTitle Mirsel", "setCursor curHand", "raise", ...), hands out the events a test queued, and
// answers the size, scale, clipboard and close flag a test set. No window system is touched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace mirsel {

class RecordingPlatformWindow : public PlatformWindow {
 public:
  RecordingPlatformWindow(int32_t width = 800, int32_t height = 600, double scale = 1.0);

  // What the test sets and reads.
  std::vector<std::string> calls;    // one line per call, in order
  std::vector<InputEvent> queued;    // handed out (and emptied) by the next events()
  int32_t surfaceWidth, surfaceHeight;
  double contentScale;
  bool closeFlag = false;
  std::string clipboard;             // the clipboard text it offers and answers
  std::vector<std::string> clipboardFiles;
  std::string clipboardImage, clipboardSvg;
  bool activateAnswer = false;
  HitTest hitTest;
  std::shared_ptr<Font> titleFont;
  std::vector<std::shared_ptr<RecordingPlatformWindow>> children;  // made by newChild
  bool destroyed = false;

  // How many recorded lines equal `line`.
  int count(const std::string& line) const;

  int32_t width() override { return surfaceWidth; }
  int32_t height() override { return surfaceHeight; }
  double scale() override { return contentScale; }
  void setHitTest(HitTest test) override;
  void setTitleFont(std::shared_ptr<Font> font) override;
  void setIcon(int32_t width, int32_t height, const std::string& rgba, const std::string& png) override;
  void setDarkTitle(bool dark) override;
  std::vector<InputEvent> events() override;
  void raise() override;
  bool closeRequested() override { return closeFlag; }
  void clearCloseRequested() override;
  void swap() override;
  void modalChanged(bool noModal) override;
  void makeCurrent() override;
  void destroy() override;
  void setCursor(CursorKind kind) override;
  void setClipboardText(const std::string& text) override;
  std::string clipboardText() override { return clipboard; }
  std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t width, int32_t height) override;
  bool activate(const std::string& token) override;
  void show() override;
  void inhibitIdle(bool on) override;
  bool hasClipboardFiles() override { return !clipboardFiles.empty(); }
  bool hasClipboardImage() override { return !clipboardImage.empty(); }
  bool hasClipboardSvg() override { return !clipboardSvg.empty(); }
  void clearClipboard() override;
  std::vector<std::string> readClipboardFiles() override { return clipboardFiles; }
  std::string readClipboardImage() override { return clipboardImage; }
  std::string readClipboardSvg() override { return clipboardSvg; }
  void setTitle(const std::string& title) override;
};

}  // namespace mirsel
