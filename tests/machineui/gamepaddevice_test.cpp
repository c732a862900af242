// The gamepad device over a fake table of input devices, with event streams packed the way the
// kernel writes them (Python's struct "llHHi").

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "gamepad_fake.h"
#include "machineui/gamepaddevice.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using gamepadfake::FakeAbs;
using gamepadfake::FakeGamepadRig;
using gamepadfake::fakeKeyboard;
using gamepadfake::FakePad;
using gamepadfake::fakeXboxPad;

constexpr int kGdtSyn = 0, kGdtKey = 1, kGdtAbs = 3;

// A generic pad: right stick on Z/RZ, triggers on GAS/BRAKE, no RX/RY.
FakePad gdtGenericPad(const std::string& node) {
  FakePad p;
  p.node = node;
  p.name = "Fake Generic Pad";
  p.keys = {288, 289, 290, 291, 292, 293, 294, 295};
  p.abs = {{0, 128, 0, 255}, {1, 128, 0, 255}, {2, 128, 0, 255}, {5, 128, 0, 255},
           {9, 0, 0, 255},   {10, 0, 0, 255},  {16, 0, -1, 1},   {17, 0, -1, 1}};
  return p;
}

// The bytes of one kernel event record, as Python packs it.
size_t gdtRecordSize() {
  std::string out;
  EXPECT_EQ(
      testsupport::runTool({"/usr/bin/python3", "-c", "import struct; print(struct.calcsize('llHHi'))"}, out),
      0);
  return size_t(std::stoul(out));
}

GamepadState gdtOpenOne(FakeGamepadRig& rig, const FakePad& pad) {
  rig.fake->addPad(pad);
  return readGamepad(rig.device, 0);
}

TEST(GamepadDeviceOpen, AcceptsGameControllersOnly) {
  FakePad touchPad;  // a touch pad that also reports a button of the joystick block
  touchPad.name = "Fake Touch Pad";
  touchPad.keys = {0x110, 0x120, 0x14a};
  touchPad.abs = {{0, 0, 0, 1000}, {1, 0, 0, 1000}};
  FakePad joystick;  // a joystick without a name and without the gamepad layout
  joystick.keys = {0x120, 0x121};
  joystick.abs = {{0, 0, -100, 100}, {1, 0, -100, 100}};
  FakePad noY = joystick;
  noY.abs = {{0, 0, -100, 100}};
  FakePad noAbsType = fakeXboxPad("");
  noAbsType.types = {1};
  struct Case {
    const char* what;
    FakePad pad;
    bool accepted;
    const char* name;
    bool gamepadLayout;
  } cases[] = {
      {"pad", fakeXboxPad(""), true, "Fake Xbox Pad", true},
      {"joystick with an empty name", joystick, true, "Gamepad", false},
      {"touch pad", touchPad, false, "", false},
      {"keyboard", fakeKeyboard(""), false, "", false},
      {"no ABS_Y", noY, false, "", false},
      {"no EV_ABS", noAbsType, false, "", false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGamepadRig rig("gamepad-accept");
    c.pad.node = "event0";
    const GamepadState s = gdtOpenOne(rig, c.pad);
    EXPECT_EQ(s.connected, c.accepted);
    EXPECT_EQ(gamepadConnected(rig.device), c.accepted);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.deviceFlag, c.gamepadLayout);
    // A refused device is never left open.
    EXPECT_EQ(rig.fake->openCount(), c.accepted ? 1u : 0u);
    EXPECT_EQ(gamepadDevicePath(rig.device), c.accepted ? "/dev/input/event0" : "");
  }
}

TEST(GamepadDeviceOpen, ScansByNumberAndStopsAtTheFirstPad) {
  {
    FakeGamepadRig rig("gamepad-order");
    rig.fake->addPad(fakeXboxPad("event12"));
    rig.fake->addPad(fakeXboxPad("event3"));
    testsupport::writeFile(rig.fake->root() + "/dev/input/mouse0", "");
    testsupport::writeFile(rig.fake->root() + "/dev/input/js0", "");
    EXPECT_TRUE(readGamepad(rig.device, 0).connected);
    EXPECT_EQ(rig.fake->opened, std::vector<std::string>{"/dev/input/event3"});
  }
  {
    FakeGamepadRig rig("gamepad-order2");
    rig.fake->addPad(fakeXboxPad("event20"));
    rig.fake->addPad(fakeXboxPad("event12"));
    rig.fake->addPad(fakeKeyboard("event3"));
    EXPECT_TRUE(readGamepad(rig.device, 0).connected);
    EXPECT_EQ(rig.fake->opened, (std::vector<std::string>{"/dev/input/event3", "/dev/input/event12"}));
    EXPECT_EQ(gamepadDevicePath(rig.device), "/dev/input/event12");
    // An open device is read, not scanned for again.
    readGamepad(rig.device, 10);
    EXPECT_EQ(rig.fake->opened.size(), 2u);
  }
}

TEST(GamepadDeviceLayout, AxesFollowTheSticksTheDeviceHas) {
  // The generic pad at the ends of its travel: X right, Y up, Z right, RZ up, GAS full, BRAKE rest.
  FakeGamepadRig generic("gamepad-generic");
  FakePad g = gdtGenericPad("event0");
  g.abs = {{0, 255, 0, 255}, {1, 0, 0, 255},   {2, 255, 0, 255},
           {5, 0, 0, 255},   {9, 255, 0, 255}, {10, 0, 0, 255}};
  GamepadState s = gdtOpenOne(generic, g);
  ASSERT_TRUE(s.connected);
  const double genericAxes[] = {1, 1, 1, 1, 0, 1};
  const bool genericTriggers[] = {false, false, false, false, true, true};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(s.axisPresent[size_t(i)]);
    EXPECT_DOUBLE_EQ(s.axes[size_t(i)], genericAxes[i]);
    EXPECT_EQ(s.axisIsTrigger[size_t(i)], genericTriggers[i]);
  }
  EXPECT_FALSE(s.axisPresent[6]);

  // With RX/RY the right stick is there, Z/RZ are the triggers, and GAS is only a further axis.
  FakeGamepadRig xbox("gamepad-xbox");
  FakePad x = fakeXboxPad("event0");
  x.abs = {
      {0, -32768, -32768, 32767}, {1, 32767, -32768, 32767}, {2, 1023, 0, 1023}, {3, 32767, -32768, 32767},
      {4, -32768, -32768, 32767}, {5, 0, 0, 1023},           {6, 100, 0, 100},   {9, 0, 0, 100}};
  s = gdtOpenOne(xbox, x);
  const double xboxAxes[] = {-1, -1, 1, 1, 1, 0, 1, -1};
  const bool xboxTriggers[] = {false, false, false, false, true, true, false, false};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(s.axisPresent[size_t(i)]);
    EXPECT_NEAR(s.axes[size_t(i)], xboxAxes[i], 1e-4);
    EXPECT_EQ(s.axisIsTrigger[size_t(i)], xboxTriggers[i]);
  }
}

TEST(GamepadDeviceLayout, AxisIndicesRunOutAtSixteen) {
  FakeGamepadRig rig("gamepad-many-axes");
  FakePad p = fakeXboxPad("event0");
  p.abs.clear();
  for (int code = 0; code < 64; ++code) p.abs.push_back({code, 10, 0, 10});
  GamepadState s = gdtOpenOne(rig, p);
  ASSERT_TRUE(s.connected);
  for (int i = 0; i < kGamepadAxes; ++i) EXPECT_TRUE(s.axisPresent[size_t(i)]) << i;
  // Codes 6..15 took the ten further indices; later codes and codes from 40 on are never read.
  rig.fake->send("event0", {kGdtAbs, 15, 0, kGdtAbs, 18, 0, kGdtAbs, 39, 0, kGdtAbs, 45, 0});
  s = readGamepad(rig.device, 1);
  EXPECT_DOUBLE_EQ(s.axes[15], -1);
  for (int i = 6; i < 15; ++i) EXPECT_DOUBLE_EQ(s.axes[size_t(i)], 1) << i;
}

TEST(GamepadDeviceLayout, ButtonsLandOnTheirIndices) {
  struct Case {
    const char* uevent;
    int north;
    int west;
  } cases[] = {{"", 3, 2}, {"MAJOR=189\nDRIVER=xpad\nPRODUCT=45e/28e/114", 2, 3}, {"DRIVER=usbhid", 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uevent);
    FakeGamepadRig rig("gamepad-buttons");
    FakePad p = fakeXboxPad("event4");
    p.uevent = c.uevent;
    p.keys.push_back(0x2c0);  // two buttons with no place of their own
    p.keys.push_back(0x2c1);
    p.keys.push_back(30);  // a keyboard key the pad also reports
    GamepadState s = gdtOpenOne(rig, p);
    ASSERT_TRUE(s.connected);
    // Every button the device has is there from the start, released.
    for (int i : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 16, 17, 18}) {
      EXPECT_TRUE(s.buttonPresent[size_t(i)]) << i;
      EXPECT_FALSE(s.pressed[size_t(i)]) << i;
    }
    EXPECT_FALSE(s.buttonPresent[6]);
    EXPECT_FALSE(s.buttonPresent[19]);
    rig.fake->send("event4",
                   {kGdtKey, 307, 1, kGdtKey, 0x2c1, 2, kGdtKey, 30, 1, kGdtKey, 900, 1, kGdtSyn, 0, 0});
    s = readGamepad(rig.device, 1);
    EXPECT_TRUE(s.pressed[size_t(c.north)]);
    EXPECT_FALSE(s.pressed[size_t(c.west)]);
    EXPECT_TRUE(s.pressed[18]);  // auto-repeat counts as held
    rig.fake->send("event4", {kGdtKey, 307, 0, kGdtKey, 308, 1});
    s = readGamepad(rig.device, 2);
    EXPECT_FALSE(s.pressed[size_t(c.north)]);
    EXPECT_TRUE(s.pressed[size_t(c.west)]);
  }
}

TEST(GamepadDeviceScaling, LimitsAndHat) {
  FakeGamepadRig rig("gamepad-scaling");
  FakePad p = gdtGenericPad("event1");
  p.abs = {{0, 128, 0, 255}, {1, 7, 7, 7},    {2, 0, 0, 0},   {5, 0, 0, 255},
           {9, 3, 3, 3},     {10, 0, 0, 255}, {16, 0, -1, 1}, {17, 0, -1, 1}};
  GamepadState s = gdtOpenOne(rig, p);
  ASSERT_TRUE(s.connected);
  EXPECT_NEAR(s.axes[0], 0.5 / 127.5, 1e-9);  // about 0.0039: 128 sits just past the middle
  EXPECT_DOUBLE_EQ(s.axes[1], 0);             // equal limits, at them
  EXPECT_DOUBLE_EQ(s.axes[5], 0);             // a trigger at rest at its minimum
  EXPECT_DOUBLE_EQ(s.axes[4], 0);
  rig.fake->send("event1", {kGdtAbs, 1, 9, kGdtAbs, 2, -3, kGdtAbs, 9, 4, kGdtAbs, 16, -1, kGdtAbs, 17, 1});
  s = readGamepad(rig.device, 1);
  // Equal limits never divide by zero: half travel 0.5 and range 1, then clamped.
  EXPECT_DOUBLE_EQ(s.axes[1], -1);
  EXPECT_DOUBLE_EQ(s.axes[2], -1);
  EXPECT_DOUBLE_EQ(s.axes[5], 1);
  for (int i = 0; i < kGamepadAxes; ++i) EXPECT_FALSE(std::isnan(s.axes[size_t(i)])) << i;
  // The hat at (-1, +1) in the kernel's terms (Y downwards): left and down.
  const bool hat[] = {false, true, true, false};  // up, down, left, right
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(s.buttonPresent[size_t(12 + i)]) << i;
    EXPECT_EQ(s.pressed[size_t(12 + i)], hat[i]) << i;
  }
  rig.fake->send("event1", {kGdtAbs, 17, -5, kGdtAbs, 16, 0});
  s = readGamepad(rig.device, 2);
  EXPECT_TRUE(s.pressed[12]);
  EXPECT_FALSE(s.pressed[13] || s.pressed[14] || s.pressed[15]);
}

TEST(GamepadDeviceScaling, TriggerPastHalfPressesItsButton) {
  FakeGamepadRig rig("gamepad-trigger-button");
  FakePad p = fakeXboxPad("event0");  // no BTN_TL2 / BTN_TR2
  ASSERT_TRUE(gdtOpenOne(rig, p).connected);
  rig.fake->send("event0", {kGdtAbs, 5, 600, kGdtAbs, 2, 400});
  const GamepadState s = readGamepad(rig.device, 1);
  EXPECT_TRUE(s.pressed[7]);
  EXPECT_FALSE(s.pressed[6]);
  // The device's own state keeps only what the device said.
  EXPECT_FALSE(updateGamepadDevice(rig.device, 1).pressed[7]);
}

TEST(GamepadDeviceReading, RecordsInBatchesOfTheKernelLayout) {
  const size_t record = gdtRecordSize();
  FakeGamepadRig rig("gamepad-batches");
  ASSERT_TRUE(gdtOpenOne(rig, fakeXboxPad("event0")).connected);
  rig.fake->readSizes.clear();
  // A full batch, then two records: the second read is short and ends the frame.
  std::vector<int> events;
  for (int i = 0; i < 64; ++i) events.insert(events.end(), {kGdtAbs, 0, i * 100});
  events.insert(events.end(), {kGdtAbs, 0, -32768, kGdtKey, 304, 1});
  rig.fake->send("event0", events);
  GamepadState s = readGamepad(rig.device, 1);
  EXPECT_EQ(rig.fake->readSizes, (std::vector<size_t>{64 * record, 64 * record}));
  EXPECT_DOUBLE_EQ(s.axes[0], -1);
  EXPECT_TRUE(s.pressed[0]);

  // Exactly a batch: read again, and EAGAIN ends the frame with the device still open.
  rig.fake->readSizes.clear();
  events.clear();
  for (int i = 0; i < 64; ++i) events.insert(events.end(), {kGdtKey, 305, i % 2});
  rig.fake->send("event0", events);
  s = readGamepad(rig.device, 2);
  EXPECT_EQ(rig.fake->readSizes.size(), 2u);
  EXPECT_TRUE(s.connected);
  EXPECT_TRUE(s.pressed[1]);

  // A record cut short: the whole ones before it count, the reading ends there.
  rig.fake->readSizes.clear();
  rig.fake->send("event0", {kGdtKey, 305, 0});
  rig.fake->sendBytes("event0", std::string(record / 2, '\x01'));
  s = readGamepad(rig.device, 3);
  EXPECT_EQ(rig.fake->readSizes.size(), 1u);
  EXPECT_FALSE(s.pressed[1]);
  EXPECT_TRUE(s.connected);

  // EINTR is tried again within the frame.
  rig.fake->pad("event0").readErrors = {EINTR};
  rig.fake->send("event0", {kGdtKey, 305, 1});
  EXPECT_TRUE(readGamepad(rig.device, 4).pressed[1]);
}

TEST(GamepadDeviceReading, UnpluggedPadIsClosedAndTheNextOneFound) {
  FakeGamepadRig rig("gamepad-unplug");
  rig.fake->addPad(fakeXboxPad("event3"));
  FakePad second = fakeXboxPad("event12");
  second.name = "Second Pad";
  rig.fake->addPad(second);
  ASSERT_EQ(readGamepad(rig.device, 0).name, "Fake Xbox Pad");
  rig.fake->send("event3", {kGdtKey, 304, 1});
  rig.fake->unplug("event3");
  // The records before the loss are read; the next frame's read fails with ENODEV, which closes
  // the device and clears the state.
  GamepadState s = readGamepad(rig.device, 1);
  EXPECT_TRUE(s.connected && s.pressed[0]);
  s = readGamepad(rig.device, 1.5);
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.pressed[0]);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(rig.fake->openCount(), 0u);
  // Two seconds after the last scan, not before, the other pad is found.
  EXPECT_FALSE(readGamepad(rig.device, 1.9).connected);
  s = readGamepad(rig.device, 2.0);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.name, "Second Pad");
  EXPECT_EQ(gamepadDevicePath(rig.device), "/dev/input/event12");
}

TEST(GamepadDeviceReading, AfterLostEventsTheStateIsTheDevices) {
  FakeGamepadRig rig("gamepad-dropped");
  ASSERT_TRUE(gdtOpenOne(rig, fakeXboxPad("event0")).connected);
  rig.fake->send("event0", {kGdtKey, 304, 1, kGdtAbs, 0, 32767, kGdtAbs, 16, 1});
  ASSERT_TRUE(readGamepad(rig.device, 1).pressed[0]);
  // Meanwhile the queue overflowed: the device now holds B, the left stick down, the trigger half.
  FakePad& pad = rig.fake->pad("event0");
  pad.down = {305};
  for (FakeAbs& a : pad.abs) {
    if (a.code == 1) a.value = 32767;
    if (a.code == 5) a.value = 512;
    if (a.code == 17) a.value = -1;
  }
  rig.fake->send("event0", {kGdtAbs, 0, 100, kGdtSyn, 3, 0});
  const GamepadState after = updateGamepadDevice(rig.device, 2);
  // A device opened afresh on the same table reads the device's own state.
  GamepadDevice other;
  other.system = rig.fake;
  other.root = rig.fake->root();
  ASSERT_TRUE(openGamepad(other, "/dev/input/event0"));
  const GamepadState truth = other.state;
  EXPECT_EQ(after.axes, truth.axes);
  EXPECT_EQ(after.axisPresent, truth.axisPresent);
  EXPECT_EQ(after.pressed, truth.pressed);
  EXPECT_EQ(after.buttonPresent, truth.buttonPresent);
  EXPECT_TRUE(after.pressed[1] && after.pressed[12]);
  EXPECT_FALSE(after.pressed[0] || after.pressed[15]);
  closeGamepad(other);
}

TEST(GamepadDevicePermission, UnreadableJoystickIsNamed) {
  const std::string hint =
      ": add yourself to the 'input' group (then log in again), or add a udev rule for it";
  struct Case {
    const char* what;
    int error;
    const char* udev;
    const char* sysName;
    std::string message;
  } cases[] = {
      {"joystick", EACCES, "I:123\nE:ID_INPUT=1\nE:ID_INPUT_JOYSTICK=1\n", "Wireless Controller",
       "Found Wireless Controller but may not read /dev/input/event5" + hint},
      {"joystick without a name", EACCES, "E:ID_INPUT_JOYSTICK=1", "",
       "Found a gamepad but may not read /dev/input/event5" + hint},
      {"keyboard", EACCES, "E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1", "Keyboard", ""},
      {"no udev record", EACCES, "", "Wireless Controller", ""},
      {"another failure", EIO, "E:ID_INPUT_JOYSTICK=1", "Wireless Controller", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGamepadRig rig("gamepad-permission");
    FakePad p = fakeXboxPad("event5");
    p.openError = c.error;
    p.udev = c.udev;
    p.sysName = c.sysName;
    rig.fake->addPad(p);
    // The record of event5 is the one of character device 13:69.
    if (*c.udev) {
      ASSERT_TRUE(std::filesystem::exists(rig.fake->root() + "/run/udev/data/c13:69"));
    }
    EXPECT_FALSE(readGamepad(rig.device, 0).connected);
    EXPECT_EQ(gamepadDeviceMessage(rig.device), c.message);
    // Once the rights are fixed, the next scan opens it and the hint goes.
    rig.fake->pad("event5").openError = 0;
    EXPECT_FALSE(readGamepad(rig.device, 1).connected);
    EXPECT_TRUE(readGamepad(rig.device, 2).connected);
    EXPECT_EQ(gamepadDeviceMessage(rig.device), "");
  }
}

TEST(GamepadDeviceClose, ClearsTheStateAndScansAgain) {
  FakeGamepadRig rig("gamepad-close");
  ASSERT_TRUE(gdtOpenOne(rig, fakeXboxPad("event0")).connected);
  closeGamepad(rig.device);
  EXPECT_EQ(rig.fake->openCount(), 0u);
  EXPECT_FALSE(gamepadConnected(rig.device));
  const GamepadState s = updateGamepadDevice(rig.device, 1);
  EXPECT_FALSE(s.connected);
  EXPECT_EQ(s.name, "");
  EXPECT_FALSE(s.axisPresent[0] || s.buttonPresent[0]);
  EXPECT_TRUE(readGamepad(rig.device, 2).connected);
  closeGamepad(rig.device);
  closeGamepad(rig.device);  // closing twice is harmless
}

TEST(GamepadDeviceSystem, NeverWaitsForANode) {
  // A FIFO blocks a plain open until a writer comes, and a plain read until data does.
  testsupport::ScratchDir dir("gamepad-fifo");
  const std::string fifo = dir.str("event0");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto sys = realGamepadSystem();
  const int fd = sys->openDevice(fifo);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  char buffer[64];
  EXPECT_EQ(sys->readDevice(fd, buffer, sizeof buffer), -EAGAIN);
  ASSERT_EQ(write(writer, "abc", 3), 3);
  EXPECT_EQ(sys->readDevice(fd, buffer, sizeof buffer), 3);
  // Not an input device: the questions fail, so a scan refuses it.
  char bits[4];
  EXPECT_LT(sys->ioctlDevice(fd, 0x80044520, bits), 0);
  close(writer);
  sys->closeDevice(fd);
  EXPECT_EQ(sys->openDevice(dir.str("missing")), -ENOENT);
}

TEST(GamepadDeviceSystem, ReadsTheSystemFolders) {
  testsupport::ScratchDir dir("gamepad-root");
  std::filesystem::create_directories(dir.path / "dev/input");
  std::filesystem::create_directories(dir.path / "sys/class/input/event0/device");
  testsupport::writeFile(dir.str("dev/input/event0"), "not a device");
  testsupport::writeFile(dir.str("sys/class/input/event0/device/name"), "  Some Pad \n");
  GamepadDevice device;
  device.system = realGamepadSystem();
  device.root = dir.str();
  EXPECT_EQ(readTrimmed(device, "/sys/class/input/event0/device/name"), "Some Pad");
  EXPECT_EQ(readTrimmed(device, "/sys/class/input/event0/device/uevent"), "");
  EXPECT_EQ(readTrimmed(device, "/sys/class/input/event0"), "");  // a folder
  EXPECT_FALSE(readGamepad(device, 0).connected);
  EXPECT_EQ(device.fd, -1);
}

}  // namespace
}  // namespace mirsel
