// A text that names this computer and stays the same from run to run, so that files the program
// writes can tell whether they come from the same device; and the host name, read by one rule for
// every place that shows or records it. Computed on demand, never stored. Nothing here fails: a file
// that cannot be read passes on to the next source.
#pragma once

#include <string>
#include <vector>

namespace mirsel {

// Where the identity is read from; tests point these at files of their own.
struct MachineIdSources {
  std::vector<std::string> machineIdFiles{"/etc/machine-id", "/var/lib/dbus/machine-id"};
  std::string hostnameFile = "/etc/hostname";
};

// MIRSEL_MACHINE_ID when set and not empty (unchanged), else readMachineId, else hostIdentity.
std::string machineIdentity(const MachineIdSources& sources = {});
// The first machine-id file whose trimmed content has at least 8 characters; "" when none.
std::string readMachineId(const MachineIdSources& sources = {});
// COMPUTERNAME, else HOSTNAME (unchanged), else the trimmed host-name file; "" when none.
std::string hostName(const MachineIdSources& sources = {});
// "host|" + hostName + "|" + USER + USERNAME.
std::string hostIdentity(const MachineIdSources& sources = {});

}  // namespace mirsel
