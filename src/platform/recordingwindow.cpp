/*
 * Stands in for a backend window: each operation defined here appends a line of text to `calls`
 * and keeps its effect, if it has one, in public fields. A test sets the fields, runs the code
 * under test, then reads `calls` or asks count(). The getters written inline in the class answer
 * from those fields and leave no line.
 */
#include "platform/recordingwindow.h"

#include <algorithm>

namespace mirsel {

RecordingPlatformWindow::RecordingPlatformWindow(int32_t width, int32_t height, double scale)
    : surfaceWidth(width), surfaceHeight(height), contentScale(scale) {}

// Compares whole lines, so "setTitle" does not count "setTitle Mirsel".
int RecordingPlatformWindow::count(const std::string& line) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

void RecordingPlatformWindow::setHitTest(HitTest test) {
  calls.push_back("setHitTest");
  hitTest = std::move(test);
}

void RecordingPlatformWindow::setTitleFont(std::shared_ptr<Font> font) {
  calls.push_back("setTitleFont");
  titleFont = std::move(font);
}

// Only the sizes are recorded, not the bytes: a 2x2 icon with 16 bytes of rgba and a 90-byte png
// gives "setIcon 2x2 16 90".
void RecordingPlatformWindow::setIcon(int32_t width, int32_t height, const std::string& rgba, const std::string& png) {
  calls.push_back("setIcon " + std::to_string(width) + "x" + std::to_string(height) + " " +
                  std::to_string(rgba.size()) + " " + std::to_string(png.size()));
}

void RecordingPlatformWindow::setDarkTitle(bool dark) { calls.push_back(dark ? "setDarkTitle true" : "setDarkTitle false"); }

std::vector<InputEvent> RecordingPlatformWindow::events() {
  calls.push_back("events");
  std::vector<InputEvent> out;
  // Swapping empties the queue, so a second call answers nothing until the test queues more.
  out.swap(queued);
  return out;
}

void RecordingPlatformWindow::raise() { calls.push_back("raise"); }

void RecordingPlatformWindow::clearCloseRequested() {
  calls.push_back("clearCloseRequested");
  closeFlag = false;
}

void RecordingPlatformWindow::swap() { calls.push_back("swap"); }

void RecordingPlatformWindow::modalChanged(bool noModal) {
  calls.push_back(noModal ? "modalChanged true" : "modalChanged false");
}

void RecordingPlatformWindow::makeCurrent() { calls.push_back("makeCurrent"); }

void RecordingPlatformWindow::destroy() {
  calls.push_back("destroy");
  // Only flagged: the object and its recorded lines stay readable.
  destroyed = true;
}

void RecordingPlatformWindow::setCursor(CursorKind kind) {
  calls.push_back("setCursor " + std::string(cursorKindName(int(kind))));
}

void RecordingPlatformWindow::setClipboardText(const std::string& text) {
  calls.push_back("setClipboardText " + text);
  clipboard = text;
}

std::shared_ptr<PlatformWindow> RecordingPlatformWindow::newChild(const std::string& title, int32_t width,
                                                                  int32_t height) {
  calls.push_back("newChild " + title + " " + std::to_string(width) + "x" + std::to_string(height));
  // The recorded line keeps the logical size; the child gets pixels with the fraction cut off, so
  // 101 at scale 1.5 becomes 151.
  auto child = std::make_shared<RecordingPlatformWindow>(static_cast<int32_t>(width * contentScale),
                                                         static_cast<int32_t>(height * contentScale), contentScale);
  children.push_back(child);
  return child;
}

bool RecordingPlatformWindow::activate(const std::string& token) {
  calls.push_back("activate " + token);
  // False unless the test changes it, which makes activateWindow go on to raise().
  return activateAnswer;
}

void RecordingPlatformWindow::show() { calls.push_back("show"); }

void RecordingPlatformWindow::inhibitIdle(bool on) { calls.push_back(on ? "inhibitIdle true" : "inhibitIdle false"); }

void RecordingPlatformWindow::clearClipboard() {
  calls.push_back("clearClipboard");
  clipboard.clear();
}

void RecordingPlatformWindow::setTitle(const std::string& title) { calls.push_back("setTitle " + title); }

}  // namespace mirsel
