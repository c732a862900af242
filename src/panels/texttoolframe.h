// The Text tool's update once a frame: the text object being edited takes the panel's settings
// whenever they produce something new (the first change of an edit recording "Edit text"), a
// pending click point gets its text once something is typed, and the edit ends when the tool is
// left. Main thread only.
#pragma once

namespace mirsel {

struct AppContext;

void textToolFrame(AppContext& app);

}  // namespace mirsel
