// The Trace Image and Smooth Vectors forms: their options, the background preview kept up to date
// through the trace worker's and the smoothing worker's own procedures (the forms keep no request,
// generation or result of their own), what the preview would do, and Apply. Main thread only.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// What the Trace Image form shows under its options: the progress bar of the trace still being
// worked out, or the size of the preview.
struct TraceProgressLine {
  bool tracing = false;
  double fraction = 0;  // 0..1 while tracing
  std::string text;     // the bar's text, or the preview line
};
TraceProgressLine traceProgressLine(AppContext& app);

// The forms; each returns true when it drew itself.
bool traceImageForm(AppContext& app);
bool smoothVectorsForm(AppContext& app);

}  // namespace mirsel
