#include "figure.h"

namespace mirsel::art {

std::vector<ArtEntry> toolpathArt() { return {}; }

}  // namespace mirsel::art
