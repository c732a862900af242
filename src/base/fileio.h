// Reading a whole file into memory: pictures, archives, containers and other files the user opens.
#pragma once

#include <string>

namespace mirsel {

// The file's bytes; raises std::system_error ("cannot open PATH", "cannot read PATH") on failure.
std::string readFileBytes(const std::string& path);

}  // namespace mirsel
