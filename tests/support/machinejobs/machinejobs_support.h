// What the machine jobs' tests share: an application with its configuration in a scratch folder,
// an empty document and one machine, "Router".
#pragma once

#include <cstdlib>
#include <memory>

#include "document/document.h"
#include "machine/profiles.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "ui/context.h"

namespace mirsel::machinejobstest {

// The machine screens' clock held at a time the test sets (seconds), for as long as this lives.
class HeldMachineClock {
 public:
  HeldMachineClock() {
    nanos = 0;
    setMonotonicClock(held);
  }
  ~HeldMachineClock() { setMonotonicClock(nullptr); }
  HeldMachineClock(const HeldMachineClock&) = delete;
  HeldMachineClock& operator=(const HeldMachineClock&) = delete;
  void setAt(double seconds) { nanos = int64_t(seconds * 1e9); }

 private:
  static inline int64_t nanos = 0;
  static int64_t held() { return nanos; }
};

inline void setUpRouterApp(AppContext& app, const testsupport::ScratchDir& dir) {
  app.configDir = dir.str("cfg");
  setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
  app.document = std::make_shared<DocumentData>();
  app.machines = {newMachineProfile("Router")};
}

// A touch plate 55 mm square and 10 mm thick with 10 mm lips hanging 15 mm down, probed 25 mm at
// the feed, lifting 5 mm after a Z touch.
inline void setTouchPlate(MachineProfile& p, double feed) {
  p.probeThickness = 10;
  p.probeRetract = 5;
  p.probeFeed = feed;
  p.probeDistance = 25;
  p.probeLipX = p.probeLipY = 10;
  p.probePlateSize = 55;
  p.probeLipDrop = 15;
}

// A 300 x 200 x 18 mm stock in a fresh document, and a UI context.
inline void setUpProbeJob(AppContext& app) {
  app.document = makeDocument();
  Job& job = app.document->job;
  job.width = 300;
  job.height = 200;
  job.thickness = 18;
  app.ui = std::make_shared<UiContext>();
}

// The axes the probe preferences tick.
inline void tickProbeAxes(AppContext& app, bool x, bool y, bool z) {
  app.settings.probeX = x;
  app.settings.probeY = y;
  app.settings.probeZ = z;
}

}  // namespace mirsel::machinejobstest
