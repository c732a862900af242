// The Modeling tab's forms that build a component from the design and the one that sculpts it:
// the vector rows of Two Rail Sweep, Extrude and Rope with their notices, the Component from Image
// form and the Sculpting brush. The forms only show and edit the values the component commands,
// the image builder and the 3D view's stroke tool read; every build and every refusal is the
// commands'. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

struct AppContext;

// The rows of one vector slot (a ProfileRole) holding the ids given: its "Use selection" or
// "Add selection" button, the names (or "(deleted)") and a remove button per entry. A removal
// takes effect once the whole slot is drawn.
void vectorPickerRow(AppContext& app, const std::string& label, int32_t role, const std::vector<int32_t>& ids);
// The last complaint of the slot and build commands, when it was made in the open form, then the
// warnings given; one warning notice per line.
void formNotices(AppContext& app, const std::vector<std::string>& warnings);

bool twoRailSweepForm(AppContext& app);
bool extrudeForm(AppContext& app);
bool ropeForm(AppContext& app);
bool imageComponentForm(AppContext& app);
bool sculptingForm(AppContext& app);

// The first-use values, written only while a form was never used: the Component from Image
// settings while their height is 0 or less, the sculpting brush while its diameter is.
void imageComponentDefaults(AppContext& app);
void sculptDefaults(AppContext& app);

// Hands the form dispatch the forms of this file.
void registerModelBuildForms(AppContext& app);

}  // namespace mirsel
