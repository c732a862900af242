// The first-run agreement page: the licence agreement in a scrolling view that must be read to its
// end before "I agree" works, and "I do not agree" ends the program. The same page, without the
// obligation, shows the agreement for reading.
#pragma once

#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// The agreement's text, a Markdown document built into the program, and the version it asks for.
const std::string& agreementText();
inline constexpr const char* kAgreementVersion = "1.1.2";

// The largest scroll of a text view, and whether a scroll counts as read to the end (within 4 s).
double agreementMaxScroll(double contentHeight, double viewHeight);
bool agreementAtEnd(double scroll, double maxScroll, double s);

bool agreementNeeded(AppContext& app);
// True while this run still waits for the agreement: its page is open to be agreed to, or will
// open once the splash has gone.
bool agreementPending(AppContext& app);
void openAgreementPage(AppContext& app, bool mustAgree);
void acceptAgreement(AppContext& app);
void drawAgreementPage(AppContext& app);
void drawAgreementText(AppContext& app, const Rect& rect);

}  // namespace mirsel
