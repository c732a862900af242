#include "figure.h"

namespace mirsel::art {

std::vector<ArtEntry> designArt() { return {}; }

}  // namespace mirsel::art
