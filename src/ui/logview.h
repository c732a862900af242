// The read-only log view: one-line texts named by increasing ids that the owner keeps, shown with
// a scroll bar that follows the newest line until the user scrolls back, a pointer and keyboard
// selection, copying, and a context menu. Only the visible lines are fetched and drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct UiContext;

struct LogPos {
  int32_t line = 0;  // line id
  int32_t col = 0;   // byte offset into that line's text
  bool operator==(const LogPos&) const = default;
};

struct LogViewState {
  double scrollY = 0;
  bool follow = true;
  LogPos caret;
  LogPos anchor;
  int32_t topLine = -1;
  double topOffset = 0;
  bool selecting = false;
  bool draggingThumb = false;
  double dragLastY = 0;
  double dragGrab = 0;
  double lastClickTime = 0;
  int32_t lastClickLine = 0;
};

using LogViewStatePtr = std::shared_ptr<LogViewState>;
using LogLineText = std::function<std::string(int32_t id)>;
using LogLineColor = std::function<Color(int32_t id)>;

enum class LogViewAction : uint8_t { none = 0, clear = 1, extra = 2 };

LogViewStatePtr newLogViewState();
void followNewest(LogViewState& state);
void collapseLogSelection(LogViewState& state);
void selectLogLine(LogViewState& state, int32_t id, const LogLineText& lineText);
void selectAllLog(LogViewState& state, const std::vector<int32_t>& lines, const LogLineText& lineText);
std::string selectedLogText(const LogViewState& state, const std::vector<int32_t>& lines, const LogLineText& lineText);
std::string allLogText(const std::vector<int32_t>& lines, const LogLineText& lineText);
bool hasLogSelection(const LogViewState& state);
std::pair<LogPos, LogPos> orderedSelection(const LogViewState& state);
LogPos logPos(int32_t id, int32_t col);
bool logPosLess(const LogPos& a, const LogPos& b);
bool logPosLessEq(const LogPos& a, const LogPos& b);
double logMaxScroll(int64_t count, double lineH, double inset, double viewH);
int64_t logLineIndex(const std::vector<int32_t>& lines, int32_t id);
void resolveLogScroll(LogViewState& state, const std::vector<int32_t>& lines, double lineH, double inset, double viewH,
                      bool selecting);
void updateLogScroll(LogViewState& state, const std::vector<int32_t>& lines, double lineH, double inset, double viewH,
                     bool scrolled);
void beginThumbDrag(LogViewState& state, double y, double thumbTop);
double thumbToScroll(double offset, double track, double thumb, double maxScroll);
bool dragThumb(LogViewState& state, double y, double trackTop, double track, double thumb, double maxScroll);
bool isWordByte(uint8_t byte);

LogViewAction logView(UiContext& ui, const std::string& viewLabel, LogViewState& state, const Rect& rect,
                      const std::vector<int32_t>& lines, const LogLineText& lineText, const LogLineColor& lineColor,
                      const std::string& emptyText, const std::string& menuName, const std::string& extraItem);

}  // namespace mirsel
