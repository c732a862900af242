// Small helpers the units of the project commands share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace mirsel::actions_detail {

// The text after the last "/".
inline std::string fileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A job side as a slot index: 0 top, 1 bottom.
inline int32_t clampSide(int32_t side) {
  return std::clamp(side, 0, 1);
}

// The kinds that carve the 3D model, by their display text.
inline bool is3dOpKind(const std::string& opKind) {
  return opKind == "3D Roughing" || opKind == "3D Finishing";
}

}  // namespace mirsel::actions_detail
