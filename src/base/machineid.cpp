#include "base/machineid.h"

#include <cstdlib>
#include <exception>

#include "base/fileio.h"
#include "base/text.h"

namespace mirsel {

namespace {

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The file's content without white space at either end; "" when it cannot be read.
std::string trimmedIdFile(const std::string& path) {
  try {
    return std::string(trimSpace(readFileBytes(path)));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string readMachineId(const MachineIdSources& sources) {
  for (const std::string& path : sources.machineIdFiles) {
    std::string id = trimmedIdFile(path);
    if (id.size() >= 8) return id;
  }
  return {};
}

std::string hostName(const MachineIdSources& sources) {
  for (const char* var : {"COMPUTERNAME", "HOSTNAME"})
    if (std::string v = envText(var); !v.empty()) return v;
  return trimmedIdFile(sources.hostnameFile);
}

std::string hostIdentity(const MachineIdSources& sources) {
  return "host|" + hostName(sources) + "|" + envText("USER") + envText("USERNAME");
}

std::string machineIdentity(const MachineIdSources& sources) {
  if (std::string v = envText("MIRSEL_MACHINE_ID"); !v.empty()) return v;
  if (std::string id = readMachineId(sources); !id.empty()) return id;
  return hostIdentity(sources);
}

}  // namespace mirsel
