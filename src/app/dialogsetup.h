// Puts the built-in file chooser where the program asks for a file.
#pragma once

namespace mirsel {

// The settings dialog and every other part that asks for a file open the built-in chooser.
void installDialogs();

}  // namespace mirsel
