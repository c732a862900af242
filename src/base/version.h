// The program's version: shown to the user, written into exported settings and crash reports; and
// the rules that read, order and show version texts such as 1.1.2, v2.0 or 1.2.0-rc.1, which the
// updater and the project notice share. Pure text rules: nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

inline constexpr const char* kProgramVersion = "1.1.2";

// A version text read: its numbers (at least one) and the suffix after the first "-" or "+"
// (empty for a release).
struct ParsedVersion {
  std::vector<int32_t> numbers;
  std::string suffix;
};

// Never fails: an unreadable number counts as 0.
ParsedVersion parseVersion(std::string_view text);
// -1 when a is older than b, 0 when they rank equal, 1 when a is newer.
int compareVersions(std::string_view a, std::string_view b);
// The order of two non-empty pre-release suffixes: runs of digits as numbers, letters without case.
int compareSuffix(std::string_view x, std::string_view y);
// The text for people: "1.2.0-rc.1" shows as "1.2.0 RC 1".
std::string displayVersion(std::string_view text);
// Whether an offered release's version is newer than this build's (an empty one never is).
bool isNewerVersion(std::string_view offered);

}  // namespace mirsel
