// The serial ports offered when a machine is connected by cable: stable names from the udev folder
// "/dev/serial/by-id" first, then USB serial and ACM devices and the first four on-board ports, each
// with a label that helps the user to recognise the device.
#pragma once

#include <string>
#include <vector>

namespace mirsel {

struct SerialPortEntry {
  std::string path;   // the device path, as a machine profile stores it
  std::string label;  // the by-id name, the USB product name, or empty
  bool operator==(const SerialPortEntry&) const = default;
};

// Distinct paths in natural order. Never raises: missing folders and unreadable files only shorten
// the list or empty a label. profilePort, the port the chosen machine profile names, is listed too
// when it exists, whatever its name (a link made by udev or socat, an on-board port past ttyS3),
// with the label of the device it leads to when that is listed.
std::vector<SerialPortEntry> listSerialPorts(const std::string& profilePort = {});

// The product name of the USB device behind a tty such as "ttyUSB0", or the empty text.
std::string usbProductName(const std::string& ttyName);

// Negative, 0 or positive: ttyUSB2 before ttyUSB10, letter case and leading zeros aside.
int naturalCompare(const std::string& a, const std::string& b);

// Where "/dev" and "/sys" are read from: empty for the system's own; tests point it at a tree of
// their own. The paths listed stay the system's ("/dev/ttyUSB0"), whatever the folder.
std::string& serialPortRootFolder();

}  // namespace mirsel
