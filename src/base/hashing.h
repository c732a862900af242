// The small hashes behind the stamps and fingerprints that tell whether a toolpath's inputs changed.
// Fingerprints are saved with projects, so these functions must never change: 32-bit wrap-around
// arithmetic, the one-at-a-time mix and finish, Wang Yi's hash of 64-bit integers and FarmHash of
// texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirsel {

// h + v, then the one-at-a-time mix step. An integer or a flag enters as its own bits.
uint32_t mixHash(uint32_t h, uint32_t v);
uint32_t finishHash(uint32_t h);
// Wang Yi's hash of i sign-extended to 64 bits, low 32 bits.
uint32_t hashInt(int32_t i);
// The same mix over the whole 64-bit pattern of x + 0.0 (so -0.0 hashes as 0.0). The whole pattern
// counts: lengths with few significant bits differ only in the high half, and a moved rectangle or
// a resized stock must not hash like the old one.
uint32_t hashFloat(double x);
// FarmHash Fingerprint64 of the bytes, low 32 bits.
uint32_t hashText(std::string_view text);
// mixHash of every byte in order, then finishHash; 0 for no bytes.
uint32_t hashBytes(std::string_view bytes);

}  // namespace mirsel
