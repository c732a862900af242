// Error types shared by every module. Failures are exceptions whose message is written for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace mirsel {

// A value that cannot be read or used: format readers raise it, with the format's name first
// where the format has one ("JPEG: ...").
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is not of the kind asked for, or is damaged: a kind of value error.
class FileFormatError : public ValueError {
 public:
  using ValueError::ValueError;
};

// A computation cancelled by its caller; it unwinds through everything and leaves no result.
class OpStopped : public std::runtime_error {
 public:
  OpStopped() : std::runtime_error("stopped") {}
  explicit OpStopped(const std::string& msg) : std::runtime_error(msg) {}
};

// An index outside a sequence that the caller passed in.
class IndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Grid coordinates or sizes that overflow their integer range.
class OverflowError : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

}  // namespace mirsel
