// Sending the crash report the dialog shows to the web service. The request runs on a worker thread
// of its own; the main thread hands it the body through one slot and picks up the answer once per
// frame. Nothing is sent but when the user presses the dialog's send button.
#pragma once
#include <string>

#include "services/crashreport.h"
#include "services/web.h"

namespace mirsel {

struct AppContext;

// The first pending report with the user's description and e-mail address, trimmed; nothing else
// is changed (the stored report was scrubbed when it was made).
CrashReport reportWithUserText(AppContext& app);

// Hands the shown report to the send worker; nothing when no report is pending or one is being sent.
void sendCrashReport(AppContext& app);

// Once per frame: while a report is being sent, takes the worker's answer when it is there.
void pollCrashSend(AppContext& app);

// Turns an answer of the service into the dialog's state and message.
void decideCrashSendAnswer(AppContext& app, const HttpResult& answer);

}  // namespace mirsel
