// Export Component: the selected component, or the selected components combined, written as a closed
// triangle mesh to STL or OBJ, coarsened to a vertex budget; and two small file routines of the
// clipart library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "relief/mesh.h"
#include "relief/relief.h"

namespace mirsel {

// What the export commands need of the application; the application context implements it.
class ComponentExportHost {
 public:
  virtual ~ComponentExportHost() = default;
  virtual Relief* relief() = 0;  // nullptr when there is none
  // The ids of the selected 3D components that still exist.
  virtual std::vector<int32_t> selectedComponents() = 0;
  virtual void setStatus(const std::string& text) = 0;
  // Opens the save dialog for the component export; the chosen path comes back to
  // exportComponentMesh.
  virtual void chooseExportFile(const std::vector<std::string>& filters, const std::string& defaultName,
                                const std::string& startFolder) = 0;
};

inline constexpr int64_t kExportVertexBudget = 600000;

ComponentPtr exportTarget(ComponentExportHost& app);
// The closed mesh of the component inside its mask, relative to the lower-left corner of the mask's
// bounding box, coarsened so that top and bottom corners stay within the budget.
Mesh componentTriangles(const Component& c, int64_t budget);
// The file name the save dialog proposes: the name with / \ : * ? " < > | as "_", "component" when
// empty, and ".stl".
std::string exportFileName(const std::string& name);
void exportComponentCommand(ComponentExportHost& app);
void exportComponentMesh(ComponentExportHost& app, const std::string& path);

// (last write time in nanoseconds since 1970, size in bytes); (0, 0) when it cannot be read.
using FileStamp = std::pair<int64_t, int64_t>;
FileStamp fileStamp(const std::string& path);
std::string sidecarTextPath(const std::string& path);

}  // namespace mirsel
