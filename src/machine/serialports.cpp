#include "machine/serialports.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/fileio.h"
#include "base/text.h"

namespace mirsel {
namespace {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

std::string onDisk(const std::string& systemPath) { return serialPortRootFolder() + systemPath; }

// The names in a folder but "." and ".." and entries whose status cannot be read; empty when the
// folder cannot be opened.
std::vector<std::string> folderEntries(const std::string& systemFolder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(onDisk(systemFolder).c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (::lstat(onDisk(joinPath(systemFolder, name)).c_str(), &st) != 0) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Dot segments and repeated separators taken out of an absolute path.
std::string normalisePath(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::string_view part : splitText(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) out += "/" + std::string(part);
  return out.empty() ? "/" : out;
}

// The device a by-id entry stands for: its link target, or the entry itself when it is no readable link.
std::string byIdDevice(const std::string& folder, const std::string& name) {
  const std::string entry = joinPath(folder, name);
  char buf[4096];
  const ssize_t n = ::readlink(onDisk(entry).c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return entry;
  const std::string target(buf, static_cast<size_t>(n));
  return normalisePath(joinPath(folder, target));
}

std::string trimmedFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  // A sysfs attribute is a short line; a larger file is not one.
  char buf[4096];
  in.read(buf, sizeof buf);
  return std::string(trimSpace(std::string_view(buf, static_cast<size_t>(in.gcount()))));
}

bool isListedTty(const std::string& name) {
  if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) return true;
  // Higher on-board numbers are mostly placeholders the kernel creates whether a port exists or not.
  return name == "ttyS0" || name == "ttyS1" || name == "ttyS2" || name == "ttyS3";
}

// A port the profile names that the scan above did not list: one that connects must not be shown
// as missing. Only an absolute path that exists is listed; a link lends it its device's label.
void addProfilePort(std::vector<SerialPortEntry>& list, std::set<std::string>& listed, const std::string& port) {
  if (port.empty() || port[0] != '/' || listed.count(port)) return;
  struct stat st{};
  if (::stat(onDisk(port).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  listed.insert(port);
  const std::string slash = port.substr(0, port.rfind('/'));
  const std::string device = byIdDevice(slash.empty() ? "/" : slash, port.substr(port.rfind('/') + 1));
  std::string label;
  for (const SerialPortEntry& e : list)
    if (e.path == device) label = e.label;
  list.push_back({port, label});
}

}  // namespace

std::string& serialPortRootFolder() {
  static std::string root;
  return root;
}

std::vector<SerialPortEntry> listSerialPorts(const std::string& profilePort) {
  std::vector<SerialPortEntry> list;
  std::set<std::string> listed;
  const std::string byId = "/dev/serial/by-id";
  struct stat st{};
  if (::stat(onDisk(byId).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    for (const std::string& name : folderEntries(byId)) {
      const std::string device = byIdDevice(byId, name);
      if (!listed.insert(device).second) continue;
      list.push_back({device, name});
    }
  }
  for (const std::string& name : folderEntries("/dev")) {
    if (!isListedTty(name)) continue;
    const std::string path = "/dev/" + name;
    if (!listed.insert(path).second) continue;
    list.push_back({path, name.rfind("ttyS", 0) == 0 ? "" : usbProductName(name)});
  }
  addProfilePort(list, listed, profilePort);
  std::sort(list.begin(), list.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) { return naturalCompare(a.path, b.path) < 0; });
  return list;
}

std::string usbProductName(const std::string& ttyName) {
  // The parent of the tty's device is the USB device itself for USB serial and ACM adapters.
  const std::string usbDevice = onDisk("/sys/class/tty/" + ttyName + "/device/..");
  const std::string product = trimmedFile(usbDevice + "/product");
  if (product.empty()) return "";
  const std::string maker = trimmedFile(usbDevice + "/manufacturer");
  // "FTDI" with "FT232R USB UART" reads "FTDI FT232R USB UART"; a product that names its maker
  // already is not given the name twice.
  if (maker.empty() || lowerText(product).rfind(lowerText(maker), 0) == 0) return product;
  return maker + " " + product;
}

int naturalCompare(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigitChar(a[i]) && isDigitChar(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && isDigitChar(a[ie])) ++ie;
      while (je < b.size() && isDigitChar(b[je])) ++je;
      // Leading zeros do not count, but the last digit of a run of zeros does.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return static_cast<int>(ie - is) - static_cast<int>(je - js);
      for (size_t k = 0; k < ie - is; ++k)
        if (a[is + k] != b[js + k]) return a[is + k] - b[js + k];
      i = ie;
      j = je;
      continue;
    }
    const char ca = lowerAscii(a[i]), cb = lowerAscii(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    ++i;
    ++j;
  }
  return static_cast<int>(a.size() - i) - static_cast<int>(b.size() - j);
}

}  // namespace mirsel
