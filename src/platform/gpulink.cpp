#include "platform/gpulink.h"

namespace mirsel::gpulink {

// Stand-ins until the GPU layer lands in this branch.
namespace {
int selected = 0;
}
int backend() { return selected; }
void setBackend(int kind) { selected = kind; }
bool vulkanBackend() { return selected == 1; }
std::vector<std::string> loadGlEntryPoints(void* (*)(const char*, void*)) { return {}; }
std::string checkDriver(const std::vector<std::string>&) { return {}; }
void setPipelineCachePath(const std::string&) {}

}  // namespace mirsel::gpulink
