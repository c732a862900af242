// Every public header of every module together (the list is made by this folder's CMakeLists.txt).
// A name that two modules both define, or a header that uses what no header brings, stops this file
// from compiling.
#include "all_public_headers.h"
