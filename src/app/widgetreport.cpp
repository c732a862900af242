#include "app/widgetreport.h"

#include <cmath>
#include <memory>

#include "app/shell.h"
#include "base/fileio.h"
#include "state/appcontext.h"
#include "ui/context.h"

namespace mirsel {

namespace {

std::string pixels(double v) { return std::to_string(std::lround(v)); }

}  // namespace

void startWidgetReport(AppContext& app, const std::string& path) {
  ShellState& shell = shellOf(app);
  shell.widgetReportPath = path;
  if (path.empty() || !app.ui) return;
  auto lines = std::make_shared<std::string>();
  shell.widgetLines = lines;
  app.ui->widgetRectReport = [lines](const std::string& context, const std::string& label, const Rect& r) {
    *lines += pixels(r.x) + " " + pixels(r.y) + " " + pixels(r.w) + " " + pixels(r.h) + "\t" + context + "\t" +
              label + "\n";
  };
}

void writeWidgetReport(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (shell.widgetReportPath.empty() || !shell.widgetLines) return;
  std::string& lines = *shell.widgetLines;
  if (lines != shell.lastWidgetReport) {
    // Replaced whole, so that a reader never sees half a frame.
    try {
      writeFileReplacing(shell.widgetReportPath, lines);
      shell.lastWidgetReport = lines;
    } catch (const std::exception&) {
      // A report that cannot be written changes nothing for the user: the next frame tries again.
    }
  }
  lines.clear();
}

}  // namespace mirsel
