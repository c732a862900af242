// The one routine through which every WebP fault is raised.
#include <string>

#include "base/errors.h"
#include "codecs/webp_internal.h"

namespace mirsel::webp {

void fail(std::string_view text) {
  throw ValueError("WebP: " + std::string(text));
}

}  // namespace mirsel::webp
