// A table of input devices for the gamepad tests. The nodes, names and udev records are real
// files under a scratch root (so the device layer lists and reads them as it would the system's);
// what only a kernel device answers (event bits, limits, key state, open and read errors) comes
// from the table. An event node's file holds the records the device "sends", packed by Python.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machineui/gamepaddevice.h"
#include "support/testsupport.h"

namespace mirsel::gamepadfake {

struct FakeAbs {
  int code = 0;
  int value = 0;
  int minimum = 0;
  int maximum = 0;
};

struct FakePad {
  std::string node;   // "event3"
  int openError = 0;  // errno the open fails with; 0 opens
  std::vector<int> types{1, 3};
  std::vector<int> keys;
  std::vector<FakeAbs> abs;
  std::string name;             // what EVIOCGNAME gives
  std::vector<int> down;        // what EVIOCGKEY gives
  std::string uevent;           // /sys/class/input/<node>/device/device/uevent
  std::string sysName;          // /sys/class/input/<node>/device/name
  std::string udev;             // /run/udev/data/c13:<64 + N>
  bool unplugged = false;       // reads fail with ENODEV once the records are read
  std::vector<int> readErrors;  // errno values the next reads fail with, in turn
};

// A typical pad of the gamepad layout: both sticks, triggers on Z/RZ, face and shoulder buttons.
inline FakePad fakeXboxPad(const std::string& node) {
  FakePad p;
  p.node = node;
  p.name = "Fake Xbox Pad";
  p.keys = {304, 305, 307, 308, 310, 311, 314, 315, 316, 317, 318};
  p.abs = {{0, 0, -32768, 32767}, {1, 0, -32768, 32767}, {2, 0, 0, 1023}, {3, 0, -32768, 32767},
           {4, 0, -32768, 32767}, {5, 0, 0, 1023},       {16, 0, -1, 1},  {17, 0, -1, 1}};
  return p;
}

// A keyboard: keys, and no button of the joystick and gamepad block.
inline FakePad fakeKeyboard(const std::string& node) {
  FakePad p;
  p.node = node;
  p.name = "Fake Keyboard";
  p.types = {1, 4, 17};
  p.keys = {1, 2, 3, 16, 17, 28, 57};
  return p;
}

inline void gfSetBit(void* bits, size_t bytes, int bit) {
  if (bit >= 0 && size_t(bit) / 8 < bytes) static_cast<uint8_t*>(bits)[bit / 8] |= uint8_t(1u << (bit % 8));
}

class FakeGamepadSystem final : public GamepadSystem {
 public:
  explicit FakeGamepadSystem(const std::string& tag) : dir_(tag) {
    std::filesystem::create_directories(dir_.path / "dev/input");
  }

  std::string root() const { return dir_.str(); }

  void addPad(const FakePad& pad) {
    pads_[pad.node] = pad;
    const std::string r = root();
    testsupport::writeFile(r + "/dev/input/" + pad.node, "");
    const std::string sys = r + "/sys/class/input/" + pad.node + "/device";
    std::filesystem::create_directories(sys + "/device");
    if (!pad.sysName.empty()) testsupport::writeFile(sys + "/name", pad.sysName + "\n");
    if (!pad.uevent.empty()) testsupport::writeFile(sys + "/device/uevent", pad.uevent);
    if (!pad.udev.empty()) {
      std::filesystem::create_directories(r + "/run/udev/data");
      testsupport::writeFile(r + "/run/udev/data/c13:" + std::to_string(64 + std::stoi(pad.node.substr(5))),
                             pad.udev);
    }
  }

  FakePad& pad(const std::string& node) { return pads_.at(node); }

  // The device is gone: its node no longer opens, and an open descriptor reads ENODEV once it
  // has read what was sent before.
  void unplug(const std::string& node) { pads_.at(node).unplugged = true; }

  // Appends records {type, code, value, ...} to the node, packed as the kernel's input_event.
  void send(const std::string& node, const std::vector<int>& events) {
    std::vector<std::string> args{
        "/usr/bin/python3", "-c",
        "import struct, sys\n"
        "v = [int(a) for a in sys.argv[2:]]\n"
        "with open(sys.argv[1], 'ab') as f:\n"
        "    for i in range(0, len(v), 3):\n"
        "        f.write(struct.pack('llHHi', 1700000000, i, v[i], v[i + 1], v[i + 2]))\n",
        root() + "/dev/input/" + node};
    for (int e : events) args.push_back(std::to_string(e));
    std::string out;
    ASSERT_EQ(testsupport::runTool(args, out), 0) << out;
  }

  // Appends raw bytes (a record cut short).
  void sendBytes(const std::string& node, const std::string& bytes) {
    const std::string path = root() + "/dev/input/" + node;
    testsupport::writeFile(path, testsupport::readFile(path) + bytes);
  }

  // ---- what the device layer calls ----

  bool listFolder(const std::string& path, std::vector<std::string>& names) override {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
      names.push_back(entry.path().filename());
    return !ec;
  }

  int openDevice(const std::string& path) override {
    opened.push_back(path.substr(root().size()));
    const std::string node = std::filesystem::path(path).filename();
    const auto it = pads_.find(node);
    if (it == pads_.end() || it->second.unplugged || !std::filesystem::exists(path)) return -ENOENT;
    if (it->second.openError) return -it->second.openError;
    const int fd = nextFd_++;
    open_[fd] = {node, 0};
    return fd;
  }

  int ioctlDevice(int fd, unsigned long request, void* arg) override {
    const auto it = open_.find(fd);
    if (it == open_.end()) return -EBADF;
    const FakePad& p = pads_.at(it->second.node);
    const unsigned size = unsigned(request >> 16) & 0x3fff;
    const unsigned number = unsigned(request) & 0xff;
    if ((request & 0xff00) != 0x4500) return -ENOTTY;
    if (number >= 0x40 && number < 0x80) {  // EVIOCGABS(code)
      for (const FakeAbs& a : p.abs)
        if (a.code == int(number - 0x40)) {
          const int32_t info[6] = {a.value, a.minimum, a.maximum, 0, 0, 0};
          std::memcpy(arg, info, sizeof info);
          return 0;
        }
      return -EINVAL;
    }
    std::memset(arg, 0, size);
    if (number == 0x06) {  // EVIOCGNAME
      const size_t n = std::min(p.name.size(), size_t(size) - 1);
      std::memcpy(arg, p.name.data(), n);
      return int(n + 1);
    }
    if (number == 0x18) {  // EVIOCGKEY
      for (int k : p.down) gfSetBit(arg, size, k);
      return int(size);
    }
    if (number == 0x20) {  // EVIOCGBIT(0): the event types
      for (int t : p.types) gfSetBit(arg, size, t);
      return int(size);
    }
    if (number == 0x21) {
      for (int k : p.keys) gfSetBit(arg, size, k);
      return int(size);
    }
    if (number == 0x23) {
      for (const FakeAbs& a : p.abs) gfSetBit(arg, size, a.code);
      return int(size);
    }
    return -EINVAL;
  }

  long readDevice(int fd, void* buffer, size_t size) override {
    const auto it = open_.find(fd);
    if (it == open_.end()) return -EBADF;
    readSizes.push_back(size);
    FakePad& p = pads_.at(it->second.node);
    if (!p.readErrors.empty()) {
      const int e = p.readErrors.front();
      p.readErrors.erase(p.readErrors.begin());
      return -e;
    }
    const std::string bytes = testsupport::readFile(root() + "/dev/input/" + it->second.node);
    size_t& at = it->second.offset;
    if (at >= bytes.size()) return p.unplugged ? -ENODEV : -EAGAIN;
    const size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return long(n);
  }

  void closeDevice(int fd) override {
    EXPECT_EQ(open_.erase(fd), 1u) << "closed a descriptor that was not open";
  }

  bool readWholeFile(const std::string& path, std::string& text) override {
    if (!std::filesystem::is_regular_file(path)) return false;
    text = testsupport::readFile(path);
    return true;
  }

  size_t openCount() const { return open_.size(); }

  std::vector<std::string> opened;  // every path asked to open, without the root
  std::vector<size_t> readSizes;    // every read's buffer size

 private:
  struct OpenNode {
    std::string node;
    size_t offset = 0;
  };
  testsupport::ScratchDir dir_;
  std::map<std::string, FakePad> pads_;
  std::map<int, OpenNode> open_;
  int nextFd_ = 100;
};

// A device over a fresh fake table.
struct FakeGamepadRig {
  std::shared_ptr<FakeGamepadSystem> fake;
  GamepadDevice device;
  explicit FakeGamepadRig(const std::string& tag) : fake(std::make_shared<FakeGamepadSystem>(tag)) {
    device.system = fake;
    device.root = fake->root();
  }
};

}  // namespace mirsel::gamepadfake
