// What the start pages keep between frames: the agreement page, the welcome page's scrolling, the
// example download as the main thread sees it, and the project notice. Main thread only; the
// download worker has its own slot (app/examples.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsel {

struct AppContext;
struct DialogState;

struct LaidOut;

struct StartPagesState {
  // First-run agreement page.
  std::shared_ptr<DialogState> agreementDialog;
  bool agreementMustAgree = false;
  bool agreementReachedEnd = false;
  double agreementScroll = 0;
  // The agreement laid out as rich text for the width it was made for.
  std::shared_ptr<LaidOut> agreementLayout;
  double agreementLayoutWidth = -1;
  bool agreementScrollDragging = false;
  double agreementDragStartY = 0, agreementDragStartValue = 0;
  // Welcome page.
  double welcomeScroll = 0;
  bool welcomeScrollDragging = false;
  double welcomeScrollDragStartY = 0, welcomeScrollDragStartValue = 0;
  // Example download (0 idle, 1 downloading, 2 failed).
  std::shared_ptr<DialogState> exampleDialog;
  uint8_t exampleState = 0;
  std::string exampleFile, exampleTitle, exampleDest, exampleError;
  bool exampleCancel = false;
  // Project notice.
  std::shared_ptr<DialogState> noticeDialog;
  std::string noticeTitle;
  std::vector<std::string> noticeParagraphs;
};

// The folder part of a path ("." for a bare name).
std::string folderOfPath(const std::string& path);

// The record of the context, made on first use (its dialogs with it).
StartPagesState& startPagesOf(AppContext& app);

// The project notice: filled and opened for a project just opened that has remarks; drawn once per
// frame in the dialogs phase.
void openProjectNotice(AppContext& app);
void drawProjectNotice(AppContext& app);

// Puts the start pages' own procedures in the context's hook tables of the parts below the shell.
void installStartPages(AppContext& app);

}  // namespace mirsel
