// Dialog windows drawn inside a window (or filling an extra window of their own), and the layout
// decisions taken before their content: master-detail screens, fitting a dialog's height to its
// content and scrolling a range of the body into view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/context.h"

namespace mirsel {

// The base of every dialog object of the application; dialogs extend it with their own fields and
// are held by std::shared_ptr.
struct DialogState {
  virtual ~DialogState() = default;

  Rect rect;
  bool open = false;  // the caller sets it; the close button and Escape clear it
  bool dragging = false;
  double dragOffsetX = 0, dragOffsetY = 0;
  bool moved = false;   // moved by the user: re-centring leaves y alone
  bool fitted = false;  // shrunk to the window (resizable: own size in savedRect; other: squeezed)
  Rect savedRect;
  int32_t recentreFrames = 0;
  double footerMeasured = 0;
  int32_t footerStamp = 0;
  double contentHeight = 0;  // body content measured at the last endDialog
  double footerHeight = 0;   // reserved for the footer this frame
  int32_t lastFrame = INT32_MIN;
  bool poppedOut = false;
  // The context that shows the dialog full-window. Weak, so that a context and the dialogs it
  // shows form no cycle.
  std::weak_ptr<UiContext> owner;
  bool placed = false;
};

using DialogPtr = std::shared_ptr<DialogState>;

// How a dialog behaves, as a set: combine with |, test with hasDialogFlag.
enum class DialogFlags : uint8_t {
  dfNone = 0,
  dfModal = 1,      // blocks what lies below it and closes on Escape
  dfClosable = 2,   // a close button in the title bar
  dfResizable = 4,  // a resize grip; the size asked for is only the first size
  dfDim = 8,        // a modal dialog darkens what lies below it
};

constexpr DialogFlags operator|(DialogFlags a, DialogFlags b) {
  return static_cast<DialogFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool hasDialogFlag(DialogFlags set, DialogFlags flag) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) != 0;
}

// What almost every dialog of the application is: modal, closable, dimming, of a fixed size.
inline constexpr DialogFlags kStandardDialog = DialogFlags::dfModal | DialogFlags::dfClosable | DialogFlags::dfDim;

// True when the dialog is drawn this frame: draw the content, then call endDialog. width and height
// are the size asked for, in pixels.
bool beginDialog(UiContext& ui, const std::string& label, const std::string& title, const DialogPtr& dialog,
                 double width, double height, DialogFlags flags);
Rect dialogContentRect(UiContext& ui);
// Ends the body and begins the strip for the buttons; height <= 0 means rowHeight + 2 spacings.
void dialogFooter(UiContext& ui, double height);
void endDialog(UiContext& ui);
void endDialogBody(UiContext& ui, UiWindow& window);
void clampDialogToWindow(DialogState& dialog, const UiContext& ui, bool allowed);

// ---- master-detail and fitting ----
struct MasterDetailLayout {
  Rect list, detail;
  bool showList = false, showDetail = false;
};

// The widths are pixels. detailShown belongs to the caller, who sets it; this clears it when the
// screen is wide or the back button is clicked.
MasterDetailLayout masterDetail(UiContext& ui, const Rect& rect, double listWidth, double gap, double minWidth,
                                bool& detailShown, const std::string& backLabel);
// The height to ask for: no more than the content measured last frame needed.
double fitDialogHeight(const UiContext& ui, const DialogState& dialog, double height);
// True when the range of the current dialog's body is in view (or there is no dialog); false when it
// scrolled or needs another frame.
bool revealInDialog(UiContext& ui, double top, double bottom);

}  // namespace mirsel
