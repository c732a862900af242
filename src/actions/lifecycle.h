// The moments the program gets another project (a new job, a project read by the worker) and the
// small shared steps around them: the change marks every edit sets, forgetting the simulation and
// the per-project editing state, fitting the side's 3D model to the job's stock, and hiding 3D
// components by layer and sheet.
#pragma once

#include "actions/projectfile.h"
#include "document/document.h"

namespace mirsel {

struct AppContext;

// Both vectors-changed marks set; the simulation no longer shows the current toolpaths.
void markVectorsChanged(AppContext& app);
// The active model recomposes its composite and the 3D view rebuilds its model geometry.
void markModelChanged(AppContext& app);
// Recomposes the active model when a change marked it.
void updateActiveModel(AppContext& app);
// Hides the components of hidden layers and other sheets (each frame).
void syncComponentVisibility(AppContext& app);

void resetSimulationState(AppContext& app);
void resetProjectState(AppContext& app);
// Makes the active model fit the job's stock, creating it when missing.
void syncReliefToStock(AppContext& app);

// Replaces the project by an empty one for the job.
void newDocument(AppContext& app, const Job& job);
// Makes a project read without error the application's project.
void takeLoadedProject(AppContext& app, ProjectLoad load);
// The last step of an open or a recovery.
void finishProjectOpen(AppContext& app);

}  // namespace mirsel
