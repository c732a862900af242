// Finding controllers on the local network: starting and closing a scan, the per-frame copy of what
// the discovery thread published, and the scan page (progress, notices, one row per device, Stop /
// Scan again / Close) that the Connection section and Machine Setup draw inside their own layouts.
// Main thread only; the page reads nothing but the application's copy of the discovery's status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/discovery.h"

namespace mirsel {

struct AppContext;

// Which page a scan serves; only the page of the current purpose draws.
enum class ScanPurpose : int32_t { none = 0, connect = 1, useAddress = 2 };

// The machine picked on the page this frame, if any.
struct PickedMachine {
  bool picked = false;
  FoundController machine;
};

// The link's endpoint while it is connected or connecting over the network, for the discovery to
// mark as "Connected now" rather than probe.
std::vector<HostPort> connectedEndpoints(AppContext& app);
void startMachineScan(AppContext& app, ScanPurpose purpose);
void closeMachineScan(AppContext& app);
// Once a frame, in the frame's machine phase.
void updateMachineScan(AppContext& app);
PickedMachine machineScanPage(AppContext& app, ScanPurpose purpose);

// One row of the page; true when clicked (never for the machine connected now).
bool foundMachineRow(AppContext& app, int32_t index, const FoundController& machine);
std::vector<std::string> foundMachineLines(const FoundController& machine);
std::string foundMachineTitle(const FoundController& machine);

// The Connection section's part for a network machine: the Scan button beside the address, and
// while its scan is open the page, whose pick fills the selected machine's address and connects.
void connectionScanRows(AppContext& app);

}  // namespace mirsel
