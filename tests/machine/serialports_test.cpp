/*
 * Checks the list of serial ports against small made-up /dev and /sys trees, so the result does
 * not depend on the hardware of the test machine. A test builds its tree through FakeRoot and then
 * compares the whole list, order and labels included. USB product names and the natural order of
 * port names are also tested on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "machine/serialports.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
namespace ts = testsupport;

// A folder tree standing in for "/", with the port list pointed at it while the object lives.
struct FakeRoot {
  ts::ScratchDir dir;
  // The root folder is one setting shared by the whole program. Two FakeRoot objects alive
  // together would overwrite each other's path, and the first to go would clear it for both.
  explicit FakeRoot(const std::string& tag) : dir(tag) { serialPortRootFolder() = dir.path.string(); }
  ~FakeRoot() { serialPortRootFolder().clear(); }
  // The leading slash must go, because joining a path with an absolute one discards the left side:
  // "/dev/ttyUSB0" would then mean the real device. The argument must therefore start with a
  // slash.
  fs::path at(const std::string& systemPath) const { return dir.path / systemPath.substr(1); }
  void file(const std::string& systemPath, const std::string& text = "") {
    fs::create_directories(at(systemPath).parent_path());
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(ts::writeFile(at(systemPath).string(), text));
  }
  // The target is stored as given and need not exist, which lets a test make a dangling link.
  void link(const std::string& systemPath, const std::string& target) {
    fs::create_directories(at(systemPath).parent_path());
    fs::create_symlink(target, at(systemPath));
  }
  // A USB adapter as sysfs shows it: the tty's "device" is an interface folder inside the USB
  // device folder, which holds the product and manufacturer files (absent when null).
  void usbTty(const std::string& tty, const char* product, const char* manufacturer) {
    const std::string usb = "/sys/devices/pci0000:00/usb1/1-" + tty;
    fs::create_directories(at(usb + "/1-1:1.0"));
    if (product) file(usb + "/product", product);
    if (manufacturer) file(usb + "/manufacturer", manufacturer);
    // Three steps up from the tty's folder in /sys/class/tty is /sys, so the relative target stays
    // inside the fake tree.
    link("/sys/class/tty/" + tty + "/device", "../../../devices/pci0000:00/usb1/1-" + tty + "/1-1:1.0");
  }
};

TEST(SerialPortList, ListsByIdNamesUsbAdaptersAndTheFirstOnBoardPorts) {
  FakeRoot root("ports-full");
  // ttyS4, ttyS10, tty0, console and ttyAMA0 are there to be left out: of the on-board ports, only
  // those up to ttyS3 are expected.
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB9", "ttyUSB10", "ttyACM0", "ttyACM1", "ttyS0", "ttyS3",
                           "ttyS4", "ttyS10", "tty0", "console", "ttyAMA0"})
    root.file(std::string("/dev/") + name);
  root.link("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
  // An absolute target with a "./" in it must still come out as plain /dev/ttyACM0.
  root.link("/dev/serial/by-id/usb-Arduino_Uno_8573-if00", "/dev/./ttyACM0");
  // With no link to follow, this entry is expected under its own by-id path.
  root.file("/dev/serial/by-id/usb-odd-entry", "not a link");
  root.usbTty("ttyUSB1", "  FT232R USB UART\n", "FTDI\n");
  root.usbTty("ttyUSB9", nullptr, "FTDI");
  root.usbTty("ttyUSB10", "CP2102 USB to UART Bridge Controller", "");
  root.usbTty("ttyACM1", "Arduino Mega 2560", "arduino (www.arduino.cc)");
  root.usbTty("ttyACM0", "Uno", "Arduino");  // listed by its by-id name instead

  // Number runs sort by value, so ttyUSB9 comes before ttyUSB10. ttyUSB9 has a maker but no
  // product, and its label stays empty.
  const std::vector<SerialPortEntry> want = {
      {"/dev/serial/by-id/usb-odd-entry", "usb-odd-entry"},
      {"/dev/ttyACM0", "usb-Arduino_Uno_8573-if00"},
      {"/dev/ttyACM1", "arduino (www.arduino.cc) Arduino Mega 2560"},
      {"/dev/ttyS0", ""},
      {"/dev/ttyS3", ""},
      {"/dev/ttyUSB0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {"/dev/ttyUSB1", "FTDI FT232R USB UART"},
      {"/dev/ttyUSB9", ""},
      {"/dev/ttyUSB10", "CP2102 USB to UART Bridge Controller"},
  };
  EXPECT_EQ(listSerialPorts(), want);
}

TEST(SerialPortList, MissingFoldersShortenTheList) {
  {
    FakeRoot root("ports-no-byid");
    root.file("/dev/ttyUSB0");
    root.file("/dev/ttyS1");
    root.file("/dev/serial/by-id");  // a file, not a folder
    // No /sys at all: labels stay empty.
    EXPECT_EQ(listSerialPorts(), (std::vector<SerialPortEntry>{{"/dev/ttyS1", ""}, {"/dev/ttyUSB0", ""}}));
  }
  {
    // The braces end the previous FakeRoot first, as both use the same setting. Here even /dev is
    // missing, and the list is simply empty.
    FakeRoot root("ports-nothing");
    EXPECT_EQ(listSerialPorts(), std::vector<SerialPortEntry>{});
  }
}

// The port the machine profile names is offered too when it exists, whatever its name, so that a
// port typed in Machine Setup that connects is never shown as missing.
TEST(SerialPortList, TheProfilesPortIsListedWhenItExists) {
  FakeRoot root("ports-profile");
  root.file("/dev/ttyUSB0");
  // Beyond ttyS3, so it appears only when the profile names it.
  root.file("/dev/ttyS7");
  root.file("/dev/pts/3");
  root.link("/dev/serial/by-id/usb-FTDI_A5", "../../ttyUSB0");
  root.link("/tmp/grbl/tty", "../../dev/pts/3");  // socat's link to its pty
  root.link("/tmp/grbl/gone", "../../dev/pts/9");
  const std::vector<SerialPortEntry> base = {{"/dev/ttyUSB0", "usb-FTDI_A5"}};
  // The second column is what the named port adds to the base list. It is empty for a port already
  // listed, a missing one, a dangling link, a name without its folder, and a folder. A by-id path
  // is added beside the /dev entry of the same device.
  const std::vector<std::pair<std::string, std::vector<SerialPortEntry>>> cases = {
      {"", {}},
      {"/dev/ttyUSB0", {}},
      {"/dev/serial/by-id/usb-FTDI_A5", {{"/dev/serial/by-id/usb-FTDI_A5", "usb-FTDI_A5"}}},
      {"/dev/ttyS7", {{"/dev/ttyS7", ""}}},
      {"/tmp/grbl/tty", {{"/tmp/grbl/tty", ""}}},
      {"/tmp/grbl/gone", {}},
      {"/dev/ttyUSB5", {}},
      {"ttyUSB0", {}},
      {"/dev/pts", {}},
  };
  for (const auto& [port, extra] : cases) {
    std::vector<SerialPortEntry> want = base;
    want.insert(want.end(), extra.begin(), extra.end());
    // Added entries do not always belong at the end: /dev/serial/by-id sorts before /dev/ttyUSB0.
    std::sort(want.begin(), want.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return naturalCompare(a.path, b.path) < 0; });
    EXPECT_EQ(listSerialPorts(port), want) << port;
  }
}

TEST(SerialPortList, ProductNamesDoNotRepeatTheirMaker) {
  FakeRoot root("ports-products");
  // Both texts are trimmed, and the maker goes in front unless the product already carries it in
  // either case: "ftdi" adds nothing to "FTDI FT232R". A blank product gives no name even when the
  // maker is known.
  const std::vector<std::tuple<const char*, const char*, const char*, std::string>> cases = {
      {"ttyUSB0", "FT232R USB UART", "FTDI", "FTDI FT232R USB UART"},
      {"ttyUSB1", "FTDI FT232R", "ftdi", "FTDI FT232R"},
      {"ttyUSB2", "  ", "FTDI", ""},
      {"ttyUSB3", "Product", nullptr, "Product"},
      {"ttyUSB4", nullptr, nullptr, ""},
      {"ttyUSB5", "CH340", " \n", "CH340"},
  };
  for (const auto& [tty, product, maker, want] : cases) {
    root.usbTty(tty, product, maker);
    EXPECT_EQ(usbProductName(tty), want) << tty;
  }
  EXPECT_EQ(usbProductName("ttyUSB99"), "");
}

TEST(SerialPortList, NaturalOrder) {
  // Case and leading zeros do not count, so a result of 0 does not mean identical strings. The
  // last pair has 20 and 21 digits, more than a 64-bit integer holds, so digit runs cannot be
  // compared by converting them to one.
  const std::vector<std::tuple<const char*, const char*, int>> cases = {
      // a, b, sign of the result
      {"ttyUSB2", "ttyUSB10", -1}, {"ttyUSB9", "ttyUSB10", -1}, {"ttyACM0", "ttyUSB0", -1},
      {"ttyusb1", "TTYUSB1", 0},   {"ttyUSB007", "ttyUSB7", 0},  {"ttyUSB0", "ttyUSB000", 0},
      {"ttyUSB", "ttyUSB0", -1},   {"a10b2", "a10b10", -1},     {"", "", 0},
      {"x", "", 1},                {"ttyS0", "ttyS0a", -1},     {"99999999999999999999", "100000000000000000000", -1},
  };
  // Only the sign of the result matters, not its size.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& [a, b, want] : cases) {
    EXPECT_EQ(sign(naturalCompare(a, b)), want) << a << " vs " << b;
    // Swapping the arguments must flip the sign, since std::sort relies on a consistent order.
    EXPECT_EQ(sign(naturalCompare(b, a)), -want) << b << " vs " << a;
  }
}

}  // namespace
}  // namespace mirsel
