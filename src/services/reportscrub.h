// Taking private details out of reports before they are stored, prepared for the crash handler or
// shown: the home folder, e-mail addresses, paths and file names, and the user's and computer's
// names become fixed markers. Pure text work on the main thread, never inside a signal handler.
#pragma once
#include <string>
#include <string_view>

#include "services/crashreport.h"

namespace mirsel {

// Set once when the crash handler is installed; empty until then.
struct PrivacyNames {
  std::string home;      // HOME without trailing "/" and "\"
  std::string user;      // USERNAME, else USER
  std::string computer;  // the host name
};
PrivacyNames& privacyNames();

std::string scrubText(std::string_view text);
// Shortens the source paths of a stack trace to what follows their build folder.
std::string scrubStack(std::string_view stack);
// The message, stack, gpu, trail entries and context values scrubbed; everything else as it was.
CrashReport scrubReport(const CrashReport& report);
// "." and the lower-cased extension when the token's file name ends in one a user's file has.
std::string knownExtension(std::string_view token);

}  // namespace mirsel
