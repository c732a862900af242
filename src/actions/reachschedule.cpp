// Which toolpath's reach check is out of date: the key of its inputs, chained through the earlier
// toolpaths of its sheet and side, against the key its summary was made for.
#include <map>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/hashing.h"
#include "actions/reachworker.h"
#include "actions/stockbefore.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// A toolpath's place in the key chains: its sheet and, in a double-sided job, its side.
using ChainSlot = std::pair<int32_t, int32_t>;

struct ReachKeyed {
  int32_t key = 0;  // 0: not checked (disabled, no tool or no moves)
  ChainSlot slot;
};

bool checkable(const ToolpathData& tp) {
  return tp.tool && !tp.moves.empty() && tp.enabled;
}

// The stock the checks run against: its heights, its rectangle and the resolution of the
// simulation that gives the earlier toolpaths' stock. A key must describe the simulation that
// was run, so this is the job's own resolution.
uint32_t jobReachKey(const Job& job) {
  const Bounds rect = stockRect(job);
  uint32_t h = hashFloat(jobStockBottomZ(job));
  h = mixHash(h, hashFloat(jobStockTopZ(job)));
  h = mixHash(h, hashFloat(job.width));
  h = mixHash(h, hashFloat(job.height));
  h = mixHash(h, hashFloat(rect.minX));
  h = mixHash(h, hashFloat(rect.minY));
  return mixHash(h, hashInt(jobSimCells(job)));
}

std::vector<ReachKeyed> keyToolpaths(const DocumentData& doc) {
  const uint32_t jobKey = jobReachKey(doc.job);
  std::map<ChainSlot, uint32_t> chains;
  std::vector<ReachKeyed> out;
  out.reserve(doc.toolpaths.size());
  for (const Toolpath& tp : doc.toolpaths) {
    ReachKeyed k;
    if (!checkable(*tp)) {
      out.push_back(k);
      continue;
    }
    k.slot = {tp->sheet, doc.job.doubleSided ? tp->side : 0};
    uint32_t& chain = chains[k.slot];
    uint32_t h = mixHash(chain, static_cast<uint32_t>(tp->id));
    h = mixHash(h, static_cast<uint32_t>(movesHash(*tp)));
    h = mixHash(h, hashFloat(tp->burnDepth));
    h = mixHash(h, hashText(jsonText(toolToJson(*tp->tool))));
    chain = h;
    const uint32_t key = finishHash(mixHash(h, jobKey));
    k.key = key == 0 ? 1 : static_cast<int32_t>(key);
    out.push_back(k);
  }
  return out;
}

// The checked toolpaths before index i in its chain, in document order.
std::vector<Toolpath> earlierInChain(const DocumentData& doc, const std::vector<ReachKeyed>& keys, size_t i) {
  std::vector<Toolpath> list;
  for (size_t j = 0; j < i; ++j)
    if (keys[j].key != 0 && keys[j].slot == keys[i].slot) list.push_back(doc.toolpaths[j]);
  return list;
}

std::shared_ptr<ReachJob> makeReachJob(AppContext& app, const std::vector<ReachKeyed>& keys, size_t i) {
  const DocumentData& doc = *app.document;
  auto job = std::make_shared<ReachJob>();
  job->toolpath = doc.toolpaths[i];
  job->stamp = keys[i].key;
  job->stockTopZ = jobStockTopZ(doc.job);
  job->stockRect = stockRect(doc.job);
  const std::vector<Toolpath> earlier = earlierInChain(doc, keys, i);
  if (!earlier.empty()) job->stockSim = startStockSim(fillStockSimRequest(app, earlier, 0, false, 0));
  return job;
}

}  // namespace

std::vector<int32_t> reachKeys(AppContext& app) {
  std::vector<int32_t> out;
  if (!app.document) return out;
  for (const ReachKeyed& k : keyToolpaths(*app.document)) out.push_back(k.key);
  return out;
}

void scheduleReachChecks(AppContext& app) {
  if (!app.document) return;
  const DocumentData& doc = *app.document;
  ActionsState& a = actionsOf(app);
  const std::vector<ReachKeyed> keys = keyToolpaths(doc);
  const double top = jobStockTopZ(doc.job);
  bool posted = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    ToolpathData& tp = *doc.toolpaths[i];
    if (keys[i].key == 0) {
      tp.shankCheck = ShankCheck{};
      continue;
    }
    if (keys[i].key == tp.shankCheck.stamp) continue;
    if (!cutsBeyondReach(tp, top)) {
      tp.shankCheck = ShankCheck{};
      tp.shankCheck.stamp = keys[i].key;
      continue;
    }
    // Waits for a later call: a job is out already, or the stock is about to change.
    if (a.pendingReach || posted || a.calculating || a.projectLoading) continue;
    a.pendingReach = makeReachJob(app, keys, i);
    posted = true;
  }
}

}  // namespace mirsel
