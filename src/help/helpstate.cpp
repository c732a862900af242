#include "help/helpstate.h"

namespace mirsel {

ViewImageCache::~ViewImageCache() {
  for (auto& [key, entry] : entries) {
    if (!entry.texture) continue;
    try {
      gpuDestroyTexture(entry.texture);
    } catch (...) {
      // The backend that made the texture is gone, and its context with it: nothing is left to free.
    }
  }
}

HelpState& helpOf(AppContext& app) {
  if (!app.help) app.help = std::make_shared<HelpState>();
  return *app.help;
}

}  // namespace mirsel
