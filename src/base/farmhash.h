// FarmHash's 64-bit string hash of its "na" family (published also as Fingerprint64): stable across
// runs and machines, so widget identities are too.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirsel {

uint64_t farmHash64(std::string_view bytes);

}  // namespace mirsel
