#include "machinejobs/probescene.h"

namespace mirsel {

ProbeScene buildProbeScene(const ProbeSetup&, const ProbeSceneParams&) { return {}; }
bool sceneHasBedZ(const ProbeSetup& setup, const ProbeSceneParams& params) {
  return setup.probeZ && !params.zeroOnStock;
}

}  // namespace mirsel
