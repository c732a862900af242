// Closing the job, quitting, starting a new job and opening another project all end the current
// project and go through one request, which first protects a job streaming to the machine and
// unsaved changes. And the shell's part of Job Setup: what OK does with the edited job.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// The request for a reason ("close", "quit", "new" or "open:" + a project path). force: the running
// job has been dealt with already.
void requestClose(AppContext& app, const std::string& reason, bool force);
// Carries the reason out.
void finishClose(AppContext& app, const std::string& reason);

// The frame's dialogs pass: the two prompts, in order, with their answers acted on in the frame.
void closePromptsStep(AppContext& app);
// The Job Setup window; its OK replaces the project (a new job) or applies the job as one undo step,
// then refreshes the tool's cutting values and fits both views.
void jobSetupStep(AppContext& app);

// The seams of this part filled: the shell's hooks the dialogs read and Job Setup for the current
// job.
void installCloseFlow();

}  // namespace mirsel
