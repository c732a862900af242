#include "machine/linkports.h"

#include "base/errors.h"

namespace mirsel {

std::shared_ptr<LinkPort> openLinkPort(const ConnectParams&) {
  throw OSError("this build has no machine transports");
}

}  // namespace mirsel
