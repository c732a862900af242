// The message box (a title, a text and "OK") and the confirm box (a question with two buttons that
// hands back the answer of the one pressed), drawn by the modal dispatcher once per frame while open.
#pragma once
#include <string>

namespace mirsel {

struct AppContext;
struct UiContext;

void messageBox(AppContext& app);
// The answer id of the button pressed this frame (the question's first or second answer), else "".
std::string confirmBox(AppContext& app);
double confirmButtonWidth(UiContext& ui, const std::string& label);

}  // namespace mirsel
