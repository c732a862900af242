// The two prompts that stand before a close, a quit, a new job or opening another project: "A job
// is running" while a job streams to the machine, and "Unsaved changes". Each holds the reason it
// was opened for (the text of a close request: "close", "quit", "new" or "open:" + a project path)
// and answers in the frame its button is pressed. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct DialogState;

struct ClosePromptsState {
  std::shared_ptr<DialogState> running, unsaved;
  std::string runningReason, unsavedReason;
};

ClosePromptsState& closePromptsOf(AppContext& app);

// Opens a prompt for the reason; false (and the first reason kept) when it is open already.
bool openJobRunningPrompt(AppContext& app, const std::string& reason);
bool openUnsavedChangesPrompt(AppContext& app, const std::string& reason);
bool jobRunningPromptOpen(AppContext& app);
bool unsavedChangesPromptOpen(AppContext& app);

// One frame of each prompt while open: "stop", "save" or "" (running job); "save", "discard" or ""
// (unsaved changes).
std::string jobRunningPrompt(AppContext& app);
std::string unsavedChangesPrompt(AppContext& app);

// The question the unsaved-changes prompt asks for a reason.
std::string closeQuestion(const std::string& reason);

}  // namespace mirsel
