/*
 * Joins both views into one owned string, then throws a ValueError built from it.
 */
#include "base/formaterror.h"

#include <string>

#include "base/errors.h"

namespace mirsel {

void formatError(std::string_view format, std::string_view message) {
  std::string text(format);
  text += ": ";
  text += message;
  throw ValueError(text);
}

}  // namespace mirsel
