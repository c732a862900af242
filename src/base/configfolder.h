// Where the program keeps its settings, markers and caches between runs.
#pragma once

#include <string>

namespace mirsel {

// The configuration folder: $XDG_CONFIG_HOME/mirsel, else the ".config/mirsel" folder of the home
// folder ($HOME, else the password database's entry). Only finds the path; does not create it.
std::string configFolderPath();

}  // namespace mirsel
