#include "figure.h"

namespace mirsel::art {

std::vector<ArtEntry> advancedArt() { return {}; }

}  // namespace mirsel::art
