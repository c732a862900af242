// The message of the shader fault a piece of test code raises, or "(no error)".
#pragma once

#include <string>

#include "shaders/shaders.h"

namespace mirsel {

template <class Run>
std::string glslFault(Run&& run) {
  try {
    run();
  } catch (const GlslError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace mirsel
