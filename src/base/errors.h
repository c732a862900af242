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

// An operating-system service failed (a library, a window, a device). Code that falls back to
// another way (the window-system choice, extra windows) catches this type and its kinds below.
class OSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A window or its drawing context could not start.
class GpuStartError : public OSError {
 public:
  using OSError::OSError;
};

// The GPU stopped working; the program cannot go on drawing.
class GpuLostError : public OSError {
 public:
  using OSError::OSError;
};

// A texture or buffer was refused memory, by the driver or by the memory budget.
class GpuMemoryError : public OSError {
 public:
  using OSError::OSError;
};

// A handle of one kind used where another kind was expected: a programming error.
class ConversionError : public std::runtime_error {
 public:
  ConversionError() : std::runtime_error("invalid object conversion") {}
  using std::runtime_error::runtime_error;
};

}  // namespace mirsel
