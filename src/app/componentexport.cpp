/*
 * Lets the mesh export work on the application through the ComponentExportHost interface. An
 * export takes two steps: exportSelectedComponent leads to the file chooser, and exportComponentTo
 * writes the mesh once a path is chosen. Each builds its own short-lived host, so nothing is
 * carried between them here.
 */
#include "app/componentexport.h"

#include <vector>

#include "actions/actionsstate.h"
#include "actions/sourceids.h"
#include "dialogs/filechooser.h"
#include "relief/meshexport.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

class AppComponentExport : public ComponentExportHost {
 public:
  explicit AppComponentExport(AppContext& app) : app_(app) {}
  Relief* relief() override { return actionsOf(app_).activeRelief.get(); }
  // The qualifier picks the free function; a bare name would find this member.
  std::vector<int32_t> selectedComponents() override { return mirsel::selectedComponents(app_); }
  void setStatus(const std::string& text) override { mirsel::setStatus(app_, text); }
  void chooseExportFile(const std::vector<std::string>& filters, const std::string& defaultName,
                        const std::string&) override {
    chooseFile(app_, FilePurpose::exportComponent, filters, defaultName, "");
  }

 private:
  AppContext& app_;
};

}  // namespace

void exportSelectedComponent(AppContext& app) {
  AppComponentExport host(app);
  exportComponentCommand(host);
}

void exportComponentTo(AppContext& app, const std::string& path) {
  AppComponentExport host(app);
  exportComponentMesh(host, path);
}

}  // namespace mirsel
