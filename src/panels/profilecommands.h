// The Two Rail Sweep, Extrude, Rope and Component from Image commands, with the rows of vectors the
// first three forms assign (rails, cross sections, drive curves) and the checks that tell, in one
// sentence, why a vector cannot serve in a row. The rows live in the context so that they last while
// the program runs; a row keeps the id of a vector deleted meanwhile, and the checks say so. Each
// build makes one component and one undo step; a refusal changes nothing and says why in the status
// line. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "state/formkind.h"
#include "relief/componentedits.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The rows of the three vector forms (object ids; 0 none) and their settings. The rope's settings
// are the model forms' rope values.
struct ProfileFormState {
  int32_t rail1 = 0;
  int32_t rail2 = 0;
  int32_t section = 0;                // Extrude's cross section
  std::vector<int32_t> sections;      // the sweep's cross sections, in assignment order
  std::vector<int32_t> driveCurves;   // Extrude's and Rope's, in assignment order
  std::string message;                // the last assignment's problems, one a line
  FormKind messageForm = FormKind::none;       // the form kind open when the message was set
  bool scaleWithWidth = false;
  bool sharpCorners = false;
  double baseHeight = 0;  // mm
  bool extrudeSharpCorners = false;
  double extrudeBaseHeight = 0;  // mm
  int32_t linkComponentId = 0;   // the component a Component-kind rope repeats
  // The Rope form's count of the drive curves' crossings and of those switched by hand, with the
  // key of what they were counted from.
  std::string crossingsKey;
  int32_t crossingsFound = 0;
  int32_t crossingsByHand = 0;
  // The Component from Image form's settings; a height of 0 or less until the form first opens.
  ImageToolSettings imageSettings;
};
ProfileFormState& profileFormOf(AppContext& app);

enum ProfileRole : int32_t {
  prRail1 = 0,
  prRail2 = 1,
  prExtrudeSection = 2,
  prDriveCurve = 3,
  prSweepSection = 4,
};

// "Rail 1", "Rail 2", "a cross section" (2, 4 and above), "a drive curve".
std::string roleText(int32_t role);
// The object's name, or "That vector".
std::string objectLabel(const DocObjectData& object);
// The row the object already holds that rules out the role (one vector may not be two of Rail 1,
// Rail 2 and a sweep cross section); empty when none.
std::string roleHeld(AppContext& app, int32_t objectId, int32_t role);
// Empty when the object can serve in the role; else why not.
std::string checkProfileVector(AppContext& app, const DocObjectData& object, int32_t role);

struct CrossSectionSize {
  double width = 0;   // the x extent, flattened at 0.01 mm
  double height = 0;  // how far it rises above the line between its end points
};
CrossSectionSize crossSectionSize(const Path& section);

// The first path of the object; empty when it does not exist or has none.
Path firstPathOf(AppContext& app, int32_t objectId);
// The first paths of the drive-curve objects that have more than one vertex, in list order.
std::vector<Path> driveCurvePaths(AppContext& app);

// The sweep's "Use selection in order": Rail 1, Rail 2, then the cross sections.
void useSweepSelectionInOrder(AppContext& app);
// A row's "Use selection" (single rows) or "Add selection" (the lists).
void useProfileSelection(AppContext& app, int32_t role);
// A row's remove button; id names the entry of a list row.
void clearProfileRow(AppContext& app, int32_t role, int32_t id);
std::string checkCrossSection(AppContext& app, int32_t objectId);
// Every problem of the sweep's rows, in the order the form lists them.
std::vector<std::string> checkSweepSetup(AppContext& app);

void twoRailSweepCommand(AppContext& app);
void extrudeCommand(AppContext& app);
void useLinkComponent(AppContext& app);
// The component linkComponentId names in the current model; none without one.
ComponentPtr linkComponent(AppContext& app);
void ropeCommand(AppContext& app);
void componentFromImageCommand(AppContext& app, const ImageToolSettings& params);

}  // namespace mirsel
