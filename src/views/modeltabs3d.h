// The model tabs of the active sheet as orange boxes in the 3D view, the one being dragged or chosen
// in the Tabs form lighter.
#pragma once

namespace mirsel {

struct AppContext;
struct MeshBatch;

// Refills the mesh with one box per model tab whose outline is a quadrilateral.
void buildModelTabMesh(AppContext& app, MeshBatch& mesh);
// Builds the boxes into the 3D view's model-tab mesh and draws them lit, with the depth test.
void drawModelTabs3D(AppContext& app);

}  // namespace mirsel
