// The program's version: shown to the user, written into exported settings and crash reports.
#pragma once

namespace mirsel {

inline constexpr const char* kProgramVersion = "1.1.2";

}  // namespace mirsel
