/*
 * Finds a gamepad among the Linux input event devices and turns its kernel events into a
 * GamepadState. Reading drives everything: with no device open it scans at intervals, and opening
 * a pad builds tables from kernel codes to axis and button indices, through which queued events
 * are then applied. Because the kernel queues only changes, the full state is fetched once after
 * opening and again when events were dropped. System access goes through GamepadSystem, whose
 * device calls return a negative errno on failure, and file paths get the device's root in front.
 */
#include "machineui/gamepaddevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>

#include "base/fileio.h"
#include "base/text.h"

namespace mirsel {

namespace {

// The kernel's event record in this platform's own layout: two longs of time, then type, code and
// value. A record of another size would misread every event after the first.
struct GdInputEvent {
  long sec;
  long usec;
  uint16_t type;
  uint16_t code;
  int32_t value;
};
#if defined(__x86_64__)
static_assert(sizeof(GdInputEvent) == 24, "the x86-64 kernel writes 24-byte input events");
#endif

// EVIOCGABS fills six 32-bit integers.
struct GdAbsInfo {
  int32_t value;
  int32_t minimum;
  int32_t maximum;
  int32_t fuzz;
  int32_t flat;
  int32_t resolution;
};
static_assert(sizeof(GdAbsInfo) == 24);

// Each number contains the size of the buffer the kernel may fill, such as 0x60 for the 96 key
// bytes, so the arrays passed with them must keep matching sizes.
constexpr unsigned long kGdGetTypes = 0x80044520;    // EVIOCGBIT(0, 4)
constexpr unsigned long kGdGetKeyBits = 0x80604521;  // EVIOCGBIT(EV_KEY, 96)
constexpr unsigned long kGdGetAbsBits = 0x80084523;  // EVIOCGBIT(EV_ABS, 8)
constexpr unsigned long kGdGetName = 0x80ff4506;     // EVIOCGNAME(255)
constexpr unsigned long kGdGetAbs = 0x80184540;      // EVIOCGABS(0), plus the code
constexpr unsigned long kGdGetKeys = 0x80604518;     // EVIOCGKEY(96)

constexpr int kGdEvSyn = 0;
constexpr int kGdEvKey = 1;
constexpr int kGdEvAbs = 3;
constexpr int kGdSynDropped = 3;
constexpr int kGdBtnSouth = 0x130;
constexpr int kGdBtnTouch = 0x14a;
// Records taken per read; a full batch makes readGamepadEvents read again.
constexpr int kGdReadBatch = 64;

// Bit 0 is the lowest bit of the first byte: code 0x130, which is 304, is bit 0 of byte 38. A
// negative or too large code gives false before memory is touched.
bool gdBit(const uint8_t* bits, size_t bytes, int bit) {
  const size_t at = size_t(bit) / 8;
  return bit >= 0 && at < bytes && (bits[at] >> (bit % 8)) & 1;
}

// Passes calls to the operating system and folds errno into the result, so callers check one value
// and never read errno themselves.
class GdRealSystem final : public GamepadSystem {
 public:
  bool listFolder(const std::string& path, std::vector<std::string>& names) override {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return true;
  }
  int openDevice(const std::string& path) override {
    // Non-blocking, so an empty queue returns EAGAIN instead of stalling the caller until the pad
    // moves.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  int ioctlDevice(int fd, unsigned long request, void* arg) override {
    const int r = ::ioctl(fd, request, arg);
    return r >= 0 ? r : -errno;
  }
  long readDevice(int fd, void* buffer, size_t size) override {
    const ssize_t n = ::read(fd, buffer, size);
    return n >= 0 ? long(n) : -long(errno);
  }
  void closeDevice(int fd) override { ::close(fd); }
  bool readWholeFile(const std::string& path, std::string& text) override {
    // Files missing for some devices are ordinary here, so the exception becomes false.
    try {
      text = readFileBytes(path);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

// ---- opening ----

void gdPermissionCheck(GamepadDevice& device, const std::string& path) {
  // Called after EACCES. It sets the message only when the udev record marks the device as a
  // joystick, so unreadable keyboards and mice cause no advice.
  const std::string name = lastPathPart(path);
  if (name.rfind("event", 0) != 0) return;
  int number = -1;
  const char* first = name.data() + 5;
  const char* last = name.data() + name.size();
  const auto [end, ec] = std::from_chars(first, last, number);
  // The whole rest of the name must be a number, so event5x is refused, and the upper limit keeps
  // the addition below from overflowing.
  if (ec != std::errc{} || end != last || number < 0 || number > (1 << 20)) return;
  // Udev names its records by device number: input devices have major 13 and event nodes count
  // from minor 64, so event5 is looked up as c13:69.
  const std::string record = readTrimmed(device, "/run/udev/data/c13:" + std::to_string(64 + number));
  if (record.find("ID_INPUT_JOYSTICK=1") == std::string::npos) return;
  std::string label = readTrimmed(device, "/sys/class/input/" + name + "/device/name");
  if (label.empty()) label = "a gamepad";
  device.message = "Found " + label + " but may not read " + path +
                   ": add yourself to the 'input' group (then log in again), or add a udev rule for it";
}

// Capability bits as the kernel reports them, one per code; the array sizes are those written into
// the request numbers.
struct GdBits {
  uint8_t types[4]{};
  uint8_t keys[96]{};
  uint8_t abs[8]{};
};

// A gamepad needs buttons in the joystick and gamepad range plus an X and a Y axis. The touch
// button rules out touchpads and tablets, which also have both axes.
bool gdIsGamepad(const GdBits& bits) {
  if (!gdBit(bits.types, 4, kGdEvKey) || !gdBit(bits.types, 4, kGdEvAbs)) return false;
  bool anyButton = false;
  for (int code = 0x120; code <= 0x13f; ++code) anyButton = anyButton || gdBit(bits.keys, 96, code);
  return anyButton && gdBit(bits.abs, 8, 0) && gdBit(bits.abs, 8, 1) && !gdBit(bits.keys, 96, kGdBtnTouch);
}

// Where each absolute code lands; a pad with its right stick on RX/RY has triggers on Z/RZ.
AxisSlot gdSlotFor(int code, bool rightOnRxRy, int& nextFree) {
  struct Fixed {
    int code;
    AxisKind kind;
    int index;
  };
  // Fields are the kernel's code, the kind of scaling and the target index. Vertical stick axes
  // are inverted because the kernel's values grow downwards.
  static constexpr Fixed kWith[] = {
      {0, axCentred, 0},         {1, axCentredInverted, 1}, {2, axTrigger, 4}, {3, axCentred, 2},
      {4, axCentredInverted, 3}, {5, axTrigger, 5},         {16, axHatX, 0},   {17, axHatY, 0}};
  // Without the RX/RY pair, codes 2 and 5 are taken as the right stick, and the triggers are
  // expected on codes 9 and 10.
  static constexpr Fixed kWithout[] = {{0, axCentred, 0},         {1, axCentredInverted, 1},
                                       {2, axCentred, 2},         {3, axCentred, 2},
                                       {4, axCentredInverted, 3}, {5, axCentredInverted, 3},
                                       {9, axTrigger, 5},         {10, axTrigger, 4},
                                       {16, axHatX, 0},           {17, axHatY, 0}};
  AxisSlot slot;
  const auto place = [&](const auto& table) {
    for (const Fixed& f : table)
      if (f.code == code) {
        slot.kind = f.kind;
        slot.index = f.index;
        return true;
      }
    return false;
  };
  if (rightOnRxRy ? place(kWith) : place(kWithout)) return slot;
  // Codes outside the table take spare axes in turn. Once these run out the slot keeps its default
  // values.
  if (nextFree <= kGamepadAxes - 1) {
    slot.kind = axCentred;
    slot.index = nextFree++;
  }
  return slot;
}

void gdBuildAxes(GamepadDevice& device, const GdBits& bits) {
  // Both codes must be present; one alone does not make a right stick.
  const bool rightOnRxRy = gdBit(bits.abs, 8, 3) && gdBit(bits.abs, 8, 4);
  int nextFree = 6;
  for (int code = 0; code < kGamepadAxisCodes; ++code) {
    AxisSlot& slot = device.axes[size_t(code)];
    // Clears what a previous pad left, also for codes this pad lacks.
    slot = AxisSlot{};
    if (!gdBit(bits.abs, 8, code)) continue;
    GdAbsInfo info{};
    // The code is added to the request number, so code 3 asks with 0x80184543. On failure the slot
    // keeps its default limits.
    if (device.system->ioctlDevice(device.fd, kGdGetAbs + unsigned(code), &info) >= 0) {
      slot.minimum = info.minimum;
      slot.maximum = info.maximum;
    }
    const AxisSlot placed = gdSlotFor(code, rightOnRxRy, nextFree);
    slot.kind = placed.kind;
    slot.index = placed.index;
  }
}

void gdBuildButtons(GamepadDevice& device, const GdBits& bits, bool xpad) {
  struct Fixed {
    int code;
    int index;
  };
  // Xbox pads through the xpad driver report North and West the other way round.
  const Fixed fixed[] = {{304, 0},
                         {305, 1},
                         {307, xpad ? 2 : 3},
                         {308, xpad ? 3 : 2},
                         {310, 4},
                         {311, 5},
                         {312, 6},
                         {313, 7},
                         {314, 8},
                         {315, 9},
                         {317, 10},
                         {318, 11},
                         {544, 12},
                         {545, 13},
                         {546, 14},
                         {547, 15},
                         {316, 16}};
  // -1 marks a code without a button, which event handling skips.
  device.buttons.fill(-1);
  // The fixed table uses 0 to 16, so other buttons follow from 17 in code order until the state is
  // full; the rest stay at -1.
  int nextFree = 17;
  // Codes below 256 are keyboard keys.
  for (int code = 256; code < kGamepadKeyCodes; ++code) {
    if (!gdBit(bits.keys, 96, code)) continue;
    int index = -1;
    for (const Fixed& f : fixed)
      if (f.code == code) index = f.index;
    if (index < 0 && nextFree < kGamepadButtons) index = nextFree++;
    device.buttons[size_t(code)] = int8_t(index);
    // Entered as released; the resync at the end of openGamepad then sets the real position.
    if (index >= 0) setButton(device.state, index, false);
  }
}

// ---- reading ----

void gdApplyRecord(GamepadDevice& device, const GdInputEvent& e) {
  if (e.type == kGdEvAbs) {
    applyAxisEvent(device, e.code, e.value);
  } else if (e.type == kGdEvKey) {
    // The bound comes first because it guards the table lookup. Autorepeat has value 2 and counts
    // as pressed.
    if (e.code < kGamepadKeyCodes && device.buttons[e.code] >= 0)
      setButton(device.state, device.buttons[e.code], e.value != 0);
  } else if (e.type == kGdEvSyn && e.code == kGdSynDropped) {
    // The kernel's queue overflowed and changes were lost, so a button could stay stuck down
    // without a fresh read of everything.
    resyncGamepad(device);
  }
}

}  // namespace

std::shared_ptr<GamepadSystem> realGamepadSystem() {
  return std::make_shared<GdRealSystem>();
}

// The single device behind the overloads without a device argument. Nothing is opened here; the
// first scan does that.
GamepadDevice& gamepadDevice() {
  static GamepadDevice device = [] {
    GamepadDevice d;
    d.system = realGamepadSystem();
    return d;
  }();
  return device;
}

// An unreadable file and an empty one both give an empty string.
std::string readTrimmed(GamepadDevice& device, const std::string& path) {
  std::string text;
  if (!device.system->readWholeFile(device.root + path, text)) return "";
  return std::string(trimSpace(text));
}

// May be called with nothing open. The message and the time of the last scan are kept, so a pad
// lost long after that scan is looked for at the next update.
void closeGamepad(GamepadDevice& device) {
  if (device.fd >= 0) device.system->closeDevice(device.fd);
  device.fd = -1;
  device.path.clear();
  device.state = GamepadState{};
}

void closeGamepad() {
  closeGamepad(gamepadDevice());
}

bool openGamepad(GamepadDevice& device, const std::string& path) {
  // The candidate stays in a local variable until it has passed every check, so a refused one
  // leaves the device's open pad alone.
  const int fd = device.system->openDevice(device.root + path);
  if (fd < 0) {
    if (fd == -EACCES) gdPermissionCheck(device, path);
    return false;
  }
  GdBits bits;
  GamepadSystem& sys = *device.system;
  if (sys.ioctlDevice(fd, kGdGetTypes, bits.types) < 0 || sys.ioctlDevice(fd, kGdGetKeyBits, bits.keys) < 0 ||
      sys.ioctlDevice(fd, kGdGetAbsBits, bits.abs) < 0 || !gdIsGamepad(bits)) {
    // Closed here because the device does not own this descriptor yet.
    sys.closeDevice(fd);
    return false;
  }
  // The request asks for at most 255 bytes, so the last byte is free for the terminator.
  char name[256]{};
  if (sys.ioctlDevice(fd, kGdGetName, name) < 0) name[0] = 0;
  name[255] = 0;
  // Must come before the new descriptor is stored, or it would close the pad just opened.
  closeGamepad(device);
  device.fd = fd;
  device.path = path;
  device.state.connected = true;
  device.state.name = name[0] ? std::string(name) : "Gamepad";
  device.state.deviceFlag = gdBit(bits.keys, 96, kGdBtnSouth);
  device.message.clear();
  gdBuildAxes(device, bits);
  // Found by way of the event node's parent devices. An unreadable file means the ordinary button
  // order.
  const std::string uevent =
      readTrimmed(device, "/sys/class/input/" + lastPathPart(path) + "/device/device/uevent");
  gdBuildButtons(device, bits, uevent.find("DRIVER=xpad") != std::string::npos);
  // closeGamepad leaves the hat values, and a direction held on the old pad would otherwise carry
  // over.
  device.hatX = 0;
  device.hatY = 0;
  // Comes last because it works through the axis and button tables built above.
  resyncGamepad(device);
  return true;
}

void scanGamepads(GamepadDevice& device) {
  std::vector<std::string> names;
  if (!device.system->listFolder(device.root + "/dev/input", names)) return;
  std::vector<std::string> paths;
  for (const std::string& name : names)
    if (name.rfind("event", 0) == 0) paths.push_back("/dev/input/" + name);
  // By length first, so event2 comes before event10.
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // The first gamepad accepted wins and the others are not opened. Success also clears a
  // permission message set by an earlier candidate in the same scan.
  for (const std::string& path : paths)
    if (openGamepad(device, path)) return;
}

void applyAxisEvent(GamepadDevice& device, int code, int32_t value) {
  if (code < 0 || code >= kGamepadAxisCodes) return;
  const AxisSlot& slot = device.axes[size_t(code)];
  const double lo = slot.minimum, hi = slot.maximum;
  const double mid = (lo + hi) / 2, v = value;
  // The comparisons are written so that a NaN half or range takes the fallback too.
  const double half = (hi - lo) / 2 > 0.5 ? (hi - lo) / 2 : 0.5;
  // At least 1, so equal limits cannot cause a division by zero.
  const double range = hi - lo > 1 ? hi - lo : 1;
  const int sign = value > 0 ? 1 : value < 0 ? -1 : 0;
  switch (slot.kind) {
    // With limits 0 and 255 both mid and half are 127.5, so 0 becomes -1 and 255 becomes 1.
    case axCentred:
      setAxis(device.state, slot.index, (v - mid) / half, false);
      break;
    case axCentredInverted:
      setAxis(device.state, slot.index, -(v - mid) / half, false);
      break;
    // Measured from the low end, so a trigger with limits 0 and 1023 goes from 0 at rest to 1
    // fully pressed.
    case axTrigger:
      setAxis(device.state, slot.index, (v - lo) / range, true);
      break;
    // An event carries only one hat direction. The other is remembered in the device so that
    // diagonals come out right.
    case axHatX:
    case axHatY:
      (slot.kind == axHatX ? device.hatX : device.hatY) = sign;
      // The kernel's hat Y grows downwards; the state's grows upwards.
      setHat(device.state, device.hatX, -device.hatY);
      break;
    case axNone:
      break;
  }
}

// Asks the kernel for present values and passes them through the same conversion as events. A
// value that cannot be read keeps its last state.
void resyncGamepad(GamepadDevice& device) {
  if (device.fd < 0) return;
  for (int code = 0; code < kGamepadAxisCodes; ++code) {
    if (device.axes[size_t(code)].kind == axNone) continue;
    GdAbsInfo info{};
    if (device.system->ioctlDevice(device.fd, kGdGetAbs + unsigned(code), &info) >= 0)
      applyAxisEvent(device, code, info.value);
  }
  uint8_t keys[96]{};
  if (device.system->ioctlDevice(device.fd, kGdGetKeys, keys) < 0) return;
  for (int code = 0; code < kGamepadKeyCodes; ++code)
    if (device.buttons[size_t(code)] >= 0)
      setButton(device.state, device.buttons[size_t(code)], gdBit(keys, 96, code));
}

void readGamepadEvents(GamepadDevice& device) {
  GdInputEvent batch[kGdReadBatch];
  while (device.fd >= 0) {
    // Takes up to 64 records at once, which is 1536 bytes at 24 bytes each.
    const long n = device.system->readDevice(device.fd, batch, sizeof batch);
    // A signal interrupted the read before any data came, so it is simply repeated.
    if (n == -EINTR) continue;
    if (n == -EAGAIN || n == -EWOULDBLOCK) return;
    if (n < 0) {
      // Unplugged (ENODEV) or broken: the next scan may find it again.
      closeGamepad(device);
      return;
    }
    const size_t whole = size_t(n) / sizeof(GdInputEvent);
    // An end of file or a fragment smaller than one record would otherwise keep the loop going
    // without progress.
    if (whole == 0) return;
    for (size_t i = 0; i < whole && device.fd >= 0; ++i) gdApplyRecord(device, batch[i]);
    // A short read means the queue was drained. With 96 events waiting, the first read takes 64,
    // the second 32, and the loop ends.
    if (size_t(n) < sizeof batch) return;
  }
}

GamepadState updateGamepadDevice(GamepadDevice& device, double now) {
  // Scanning opens device nodes, so it is limited to once per kGamepadScanPeriod and stops while a
  // pad is open.
  if (device.fd < 0 && now - device.lastScan >= kGamepadScanPeriod) {
    device.lastScan = now;
    // Each scan starts without a message, so advice about a device that has since gone disappears.
    device.message.clear();
    scanGamepads(device);
  }
  // Follows the scan, so a pad found in this call already delivers its state.
  if (device.fd >= 0) readGamepadEvents(device);
  return device.state;
}

GamepadState readGamepad(GamepadDevice& device, double now) {
  GamepadState state = updateGamepadDevice(device, now);
  // Works on the copy, so device.state keeps only what the kernel reported and derived trigger
  // presses cannot build up in it.
  if (device.fd >= 0) triggerButtons(state);
  return state;
}

GamepadState readGamepad(double now) {
  return readGamepad(gamepadDevice(), now);
}

std::string gamepadDeviceMessage(const GamepadDevice& device) {
  return device.message;
}
std::string gamepadDeviceMessage() {
  return gamepadDevice().message;
}
bool gamepadConnected(const GamepadDevice& device) {
  return device.fd >= 0 && device.state.connected;
}
std::string gamepadDeviceName(const GamepadDevice& device) {
  return device.state.name;
}
// The path without the root prefix, empty once the device is closed.
std::string gamepadDevicePath(const GamepadDevice& device) {
  return device.path;
}

}  // namespace mirsel
