// A small D-Bus client of our own, just large enough for blocking method calls with string and
// unsigned 32-bit arguments on the session or the system bus, reading one number from the reply.
// libdbus-1 is opened at run time the first time it is needed; without it every operation fails
// with a text for the user and nothing else is affected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

enum DbusArgKind : uint8_t { daString = 0, daUint = 1 };

struct DbusArg {
  DbusArgKind kind = daString;
  std::string text;
  uint32_t number = 0;
};

DbusArg stringArg(std::string text);
DbusArg uintArg(uint32_t value);

struct DbusReply {
  bool ok = false;    // a reply arrived
  std::string error;  // why not; empty when ok
  // The reply's first argument when it is a boolean, a file descriptor (ours to close), a signed or
  // an unsigned 32-bit integer; -1 otherwise.
  int64_t value = -1;
};

// A private connection, as libdbus hands it out; null means none.
using DbusConnection = void*;

// Opens the library (the system library SystemLibraryId::dbus, through the program's library loader) on the
// first call only; true when it and every entry point were found. A later installation needs a
// restart.
bool loadDbus();

DbusConnection busConnect(bool system, std::string& error);
void busClose(DbusConnection& connection);
DbusReply dbusCall(DbusConnection connection, const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& method, const std::vector<DbusArg>& args,
                   int timeoutMs);
bool nameHasOwner(DbusConnection connection, const std::string& name);

}  // namespace mirsel
