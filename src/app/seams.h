// The shell's calls into the parts of the program that are not in this build yet: the help and its
// manual, printing and quotes, and the clipart library.
// One record per part; each member is a replaceable function named for its operation and starts
// with what the program does without that part: nothing happens, nothing is open, nothing is busy.
// The part, when it comes, is called directly and its record goes. A test puts its own record in
// and puts the defaults back with resetSeams. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/examples.h"

namespace mirsel {
struct AppContext;
struct DialogState;
struct OwnWindow;
struct Rect;
}  // namespace mirsel

namespace mirsel::seams {

// The shapes most members share: a step, and a question answered for the context.
using Step = std::function<void(AppContext&)>;
using Check = std::function<bool(AppContext&)>;
using Answer = std::function<std::string(AppContext&)>;

// The neutral defaults.
inline void nothing(AppContext&) {}
inline bool answerNo(AppContext&) {
  return false;
}
inline std::string noAnswer(AppContext&) {
  return {};
}
// The state record of a dialog that can live in an extra window; none while its part is missing.
using StateOf = std::function<std::shared_ptr<DialogState>(AppContext&)>;
inline std::shared_ptr<DialogState> noState(AppContext&) {
  return {};
}
// A step given a chosen path, and one that answers whether it worked (or started).
using PathStep = std::function<void(AppContext&, const std::string& path)>;
using PathCheck = std::function<bool(AppContext&, const std::string& path)>;
inline void ignorePath(AppContext&, const std::string&) {}
inline bool refusePath(AppContext&, const std::string&) {
  return false;
}

// Printing, sheets and quotes (module print).
struct Print {
  // The quote window, which can live in an extra window.
  StateOf quoteState = noState;
  Step quoteWindow = nothing;
};

// The records in force; each starts with its defaults.
Print& print();

// Puts every record back to its defaults.
void resetSeams();

}  // namespace mirsel::seams
