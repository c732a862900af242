// The full JSON tree type, for the .cpp files that build or walk JSON values. Headers include
// base/json.h instead, which only names the type.
#pragma once

#include <nlohmann/json.hpp>

#include "base/json.h"
