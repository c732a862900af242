// The stamps' hashes live with the other small helpers in base, where the views reach them too.
#pragma once

#include "base/hashing.h"
