/*
 * Turns one calculation request into a list of toolpaths. generateOperation works on its own
 * copies of the setup, tools, paths and parameters, puts a remaining-stock test into the setup
 * when rest machining is asked for, and passes them to runGenerator, which picks the generator by
 * kind and brings its result to list form. The 3D kinds first rebuild the material model from the
 * request's grid values, and moulding first sorts its paths into rails and a profile. The source
 * ids are added once the generator has returned.
 */
#include "actions/generate.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "operations/chamfer.h"
#include "operations/lasercut.h"
#include "operations/laserfill.h"
#include "operations/laserpicture.h"
#include "operations/moulding.h"
#include "operations/photovcarve.h"
#include "operations/threadmill.h"
#include "toolpaths/carve3d.h"
#include "toolpaths/drill.h"
#include "toolpaths/edgeform.h"
#include "toolpaths/engrave.h"
#include "toolpaths/fluting.h"
#include "toolpaths/inlay.h"
#include "toolpaths/pocket.h"
#include "toolpaths/prism.h"
#include "toolpaths/profile.h"
#include "toolpaths/texture.h"
#include "toolpaths/vcarve.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

PictureInput pictureInputOf(const CalcPicture& p) {
  PictureInput in;
  in.width = p.width;
  in.height = p.height;
  in.rgba = p.rgba;
  in.x = p.origin.x;
  in.y = p.origin.y;
  in.w = p.size.x;
  in.h = p.size.y;
  return in;
}

// The finer finishing lattice, rasterised from the component copies and placed like the material.
void useFineGrid(const CalcRequest& r, MachiningModel& model) {
  HeightGrid fine = rasterizeSnapshotHeights(r.fineShapes, r.fineX0, r.fineY0, r.fineCell, r.fineCols, r.fineRows);
  // Each height is shifted first and clamped afterwards. With an offset of -5 and limits of -12
  // and 0, a raw 7 becomes 2 and ends at 0, while a raw 3 ends at -2.
  for (float& v : fine.data)
    v = static_cast<float>(std::clamp(double(v) + r.surfaceOffset, r.surfaceBottomZ, r.surfaceTopZ));
  // Only the grid is replaced; top, bottom and base stay as materialModelOf set them.
  model.grid = std::make_shared<HeightGrid>(std::move(fine));
}

// Moulding takes its sources as the rails followed by the profile: the last source object's first
// path is the profile (its other paths are dropped), every other object's paths are rails.
std::vector<Toolpath> mouldingFromRequest(const CalcRequest& r, const Tool& tool, const Tool& clearance,
                                          const OpSetup& setup, const std::string& name) {
  // Id 0 means there is no profile: with an empty source list every path counts as a rail and the
  // result is empty.
  const int32_t profileId = r.sourceIds.empty() ? 0 : r.sourceIds.back();
  std::vector<Path> rails;
  const Path* profile = nullptr;
  for (size_t i = 0; i < r.paths.size(); ++i) {
    // A path beyond the end of pathOwners counts as a rail. With sourceIds {4, 7} and owners {4,
    // 7, 7}, path 0 is a rail, path 1 the profile, and path 2 is dropped.
    const bool owned = i < r.pathOwners.size() && r.pathOwners[i] == profileId && profileId != 0;
    if (!owned) rails.push_back(r.paths[i]);
    else if (!profile) profile = &r.paths[i];
  }
  if (!profile) return {};
  MouldingParams params = r.operation.moulding;
  // The parameters decide here whether the clearance tool is used; the other kinds that take one
  // get it as the request gave it, null included.
  params.clearanceTool = params.useClearance ? clearance : nullptr;
  return mouldingOp(rails, *profile, tool, params, setup, name);
}

// Calls the one generator that belongs to the request's kind. Generators that return a single
// toolpath go through the helper below, which turns a null result into an empty list, so that the
// caller can write to the entries without a test.
std::vector<Toolpath> runGenerator(const CalcRequest& r, const Tool& tool, const Tool& clearance, const OpSetup& setup,
                                   const std::vector<Path>& paths, const Operation& op, const std::string& name) {
  auto one = [](Toolpath tp) { return tp ? std::vector<Toolpath>{std::move(tp)} : std::vector<Toolpath>{}; };
  switch (r.kind) {
    case OpKindCode::profile: return one(profileOp(paths, r.pathOwners, tool, op.profile, setup, name));
    case OpKindCode::pocket: {
      // The operation is const, so the clearance tool goes into a copy of its parameters.
      PocketParams p = op.pocket;
      p.clearanceTool = clearance;
      return pocketOp(paths, tool, p, setup, name);
    }
    case OpKindCode::drill: return one(drillOp(paths, tool, op.drill, setup, name));
    case OpKindCode::vCarve: {
      VCarveParams p = op.vcarve;
      p.clearanceTool = clearance;
      return vcarveOp(paths, tool, p, setup, name);
    }
    case OpKindCode::engrave: return one(engraveOp(paths, tool, op.depth, setup, name));
    case OpKindCode::rough3d: {
      MachiningModel model = materialModelOf(r);
      // The boundary is worked out from the model, so the model has to be adjusted before it; the
      // generator then gets the same model the boundary was made from.
      applyPastBase(model, op.rough3d.pastBase);
      const Polygons boundary =
          machiningBoundary(op.rough3d.boundary, r.stock, model, paths, op.rough3d.boundaryOffset, 0.01);
      return one(rough3dOp(model, tool, op.rough3d, boundary, setup, name));
    }
    case OpKindCode::finish3d: {
      MachiningModel model = materialModelOf(r);
      // The finer grid goes in before the adjustment and the boundary, so that both work on the
      // grid the generator will follow.
      if (!r.fineShapes.empty()) useFineGrid(r, model);
      applyPastBase(model, op.finish3d.pastBase);
      const Polygons boundary =
          machiningBoundary(op.finish3d.boundary, r.stock, model, paths, op.finish3d.boundaryOffset, 0.01);
      return one(finish3dOp(model, tool, op.finish3d, boundary, setup, name));
    }
    case OpKindCode::fluting: return one(flutingOp(paths, tool, op.fluting, setup, name));
    case OpKindCode::prism: return one(prismOp(paths, tool, op.prism, setup, name));
    case OpKindCode::inlay: {
      InlayParams p = op.inlay;
      p.clearanceTool = clearance;
      return inlayOp(paths, tool, p, setup, name);
    }
    case OpKindCode::texture: return one(textureOp(paths, tool, op.texture, r.stock, setup, name));
    case OpKindCode::laserCut: return one(laserCutOp(paths, tool, op.laserCut, setup, name, r.pathOwners));
    case OpKindCode::laserFill: return one(laserFillOp(paths, tool, op.laserFill, setup, name));
    case OpKindCode::laserPicture: return one(laserPictureOp(pictureInputOf(r.picture), tool, op.laserPicture, setup, name));
    case OpKindCode::edgeForm: return one(edgeFormOp(paths, tool, op.edgeForm, setup, name));
    case OpKindCode::moulding: return mouldingFromRequest(r, tool, clearance, setup, name);
    case OpKindCode::threadMill: return one(threadMillOp(paths, tool, op.threadMill, setup, name));
    case OpKindCode::chamfer: return one(chamferOp(paths, tool, op.chamfer, setup, name));
    case OpKindCode::photoVCarve:
      return one(photoVCarveOp(pictureInputOf(r.picture), paths, tool, op.photoVCarve, setup, name));
    default: return {};
  }
}

}  // namespace

// The grid must not be null, because the test reads through it at each sample.
RemainingStock remainingStockOf(const Bounds& bounds, double cap, HeightGridPtr grid) {
  RemainingStock s;
  s.bounds = bounds;
  s.cap = cap;
  s.grid = std::move(grid);
  // The test holds its own reference to the heights. generateOperation moves the test out and lets
  // the rest of the struct go, and the grid has to outlive it.
  HeightGridPtr heights = s.grid;
  s.test = insideModelTest(bounds, [heights](double x, double y) { return sampleGrid(*heights, x, y); }, cap);
  return s;
}

bool insideRemainingStock(double x, double y, double z, const RemainingStock& stock) { return stock.test(x, y, z); }

// Each call builds a separate model, so a generator case may swap or adjust it without changing
// the request.
MachiningModel materialModelOf(const CalcRequest& request) {
  MachiningModel m;
  m.grid = gridFromValues(request.surfaceGrid);
  m.top = request.surfaceTopZ;
  m.bottom = request.surfaceBottomZ;
  m.base = request.surfaceOffset;
  return m;
}

std::vector<Toolpath> generateOperation(const CalcRequest& request) {
  OpSetup setup = request.setup;
  // Without a complete stock grid the setup stays as the request gave it, even when rest machining
  // was asked for.
  if (request.rest && gridComplete(request.stockGrid)) {
    // The test and its grid live only in this call's setup: nothing reaches another thread.
    RemainingStock stock = remainingStockOf(request.stock, request.topZ, gridFromValues(request.stockGrid));
    setup.bounds = request.stock;
    setup.hasModel = true;
    setup.insideModel = std::move(stock.test);
  }
  // The toolpaths keep their own tools: a copy of the request may be calculated again.
  if (!request.tool) throw ValueError("The operation has no tool");
  const Tool tool = cloneTool(*request.tool);
  const Tool clearance = request.clearanceTool ? cloneTool(*request.clearanceTool) : nullptr;
  const std::vector<Path> paths = request.paths;
  Operation working = request.operation;
  // The name travels as an argument of its own beside the parameter blocks.
  const std::string name = std::move(working.name);
  std::vector<Toolpath> out = runGenerator(request, tool, clearance, setup, paths, working, name);
  // The params are left null because writing them needs the tool library, which belongs to the
  // main thread; stampOperationToolpaths does that later.
  for (Toolpath& tp : out) {
    tp->sourceIds = request.sourceIds;
    tp->params = nullptr;
  }
  return out;
}

}  // namespace mirsel
