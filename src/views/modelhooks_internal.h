// The defaults of the view hooks that reach the 3D model's commands, kept beside the model state.
#pragma once

namespace mirsel {

struct ViewHooks;
void installModelViewDefaults(ViewHooks& h);

}  // namespace mirsel
