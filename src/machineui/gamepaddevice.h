// The game controller: finds one gamepad or joystick among the Linux input devices, keeps it open
// without ever blocking a frame, and turns its events into the GamepadState the gamepad control
// reads. Everything runs on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/gamepad.h"

namespace mirsel {

// The few calls the device layer makes of the system, so tests can serve a table of devices.
// Failures return minus the errno value.
struct GamepadSystem {
  virtual ~GamepadSystem() = default;
  // The names in a folder (any kind of entry), or false when it cannot be listed.
  virtual bool listFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // Opens read-only, non-blocking and close-on-exec: a descriptor or -errno.
  virtual int openDevice(const std::string& path) = 0;
  // 0 or more on success, -errno on failure.
  virtual int ioctlDevice(int fd, unsigned long request, void* arg) = 0;
  // Bytes read, or -errno.
  virtual long readDevice(int fd, void* buffer, size_t size) = 0;
  virtual void closeDevice(int fd) = 0;
  // A whole file, or false when it cannot be read.
  virtual bool readWholeFile(const std::string& path, std::string& text) = 0;
};

// The kernel itself.
std::shared_ptr<GamepadSystem> realGamepadSystem();

enum AxisKind : uint8_t {
  axNone = 0,
  axCentred = 1,
  axCentredInverted = 2,
  axTrigger = 3,
  axHatX = 4,
  axHatY = 5,
};

// One evdev absolute axis code: how it is read and where it lands.
struct AxisSlot {
  AxisKind kind = axNone;
  int index = 0;
  double minimum = 0;
  double maximum = 0;
};

inline constexpr int kGamepadAxisCodes = 40;
inline constexpr int kGamepadKeyCodes = 768;
// Before this many seconds since the last look, a closed device is not searched for again.
inline constexpr double kGamepadScanPeriod = 2.0;

// The open device and what was learnt of it when it was opened.
struct GamepadDevice {
  std::shared_ptr<GamepadSystem> system;
  // Put before "/dev/input", "/sys" and "/run/udev" (empty for the real system).
  std::string root;
  int fd = -1;
  double lastScan = -1e9;
  std::string path;  // the open device's node, "/dev/input/eventN"
  GamepadState state;
  std::array<AxisSlot, kGamepadAxisCodes> axes{};
  std::array<int8_t, kGamepadKeyCodes> buttons{};
  int hatX = 0;
  int hatY = 0;
  // A word for the user (why a gamepad that is there cannot be read); empty when none.
  std::string message;
};

// The program's one device, over the real system.
GamepadDevice& gamepadDevice();

// Scans when closed (at most every two seconds), reads the pending events when open, and returns
// the state with the trigger buttons filled in.
GamepadState readGamepad(GamepadDevice& device, double now);
GamepadState readGamepad(double now);
// The same without the trigger buttons.
GamepadState updateGamepadDevice(GamepadDevice& device, double now);
void closeGamepad(GamepadDevice& device);
void closeGamepad();
std::string gamepadDeviceMessage(const GamepadDevice& device);
std::string gamepadDeviceMessage();
bool gamepadConnected(const GamepadDevice& device);
std::string gamepadDeviceName(const GamepadDevice& device);
std::string gamepadDevicePath(const GamepadDevice& device);

// The steps, for tests.
void scanGamepads(GamepadDevice& device);
bool openGamepad(GamepadDevice& device, const std::string& path);
void readGamepadEvents(GamepadDevice& device);
void resyncGamepad(GamepadDevice& device);
void applyAxisEvent(GamepadDevice& device, int code, int32_t value);
// A whole file with white space trimmed at both ends; "" when it cannot be read.
std::string readTrimmed(GamepadDevice& device, const std::string& path);

}  // namespace mirsel
