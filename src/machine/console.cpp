#include "machine/console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>

namespace mirsel {

namespace {
std::mutex logLock;
std::string logFolder;
int64_t logLimit = 0;
}  // namespace

void setConsoleLog(const std::string& folder, double sizeMiB) {
  std::lock_guard<std::mutex> lock(logLock);
  logFolder = folder;
  const double bytes = std::max(sizeMiB, 0.0) * 1024 * 1024;
  logLimit = std::isfinite(bytes) && bytes < 9e18 ? static_cast<int64_t>(bytes) : 0;
}

std::string consoleLogPath(const std::string& folder) {
  return (std::filesystem::path(folder) / "console.log").string();
}

}  // namespace mirsel
