// Hands the post-processor list to the settings transfer, which sits below the project commands, and
// wires the Post Processor Editor into the frame, the menus and the file chooser.
#pragma once

namespace mirsel {

// Fills the settings seams' post folder, list rebuild and post names with the project commands'.
void installPostSeams();

}  // namespace mirsel
