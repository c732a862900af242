/*
 * Binds libdbus-1 through a table of function pointers and makes blocking method calls with it.
 * The order is loadDbus, busConnect, dbusCall, busClose: the table is filled once, and a non-null
 * connection stands as proof of that, so the later steps call through it without testing. Failures
 * come back as text, copied out of the library's error record before that record is freed. The
 * table and the remembered result of loading are the only state that calls share.
 */
#include "machine/dbuscall.h"

#include <mutex>

#include "base/syslib.h"

namespace mirsel {

namespace {

// The library's public records, by their layout: an error is two texts and some flags; an iterator
// is opaque storage the library fills. Both are given room to spare.
struct DbusErrorRecord {
  // Both texts belong to the library and die with errorFree, so they must be copied before it.
  const char* name;
  const char* message;
  unsigned int flags;
  void* padding;
  unsigned char spare[32];
};

struct alignas(16) DbusIterRecord {
  unsigned char storage[256];
};

// D-Bus type codes are the ASCII letters of its signatures; the library takes and returns them as
// int.
constexpr int kDbusTypeBoolean = 'b';
constexpr int kDbusTypeUnixFd = 'h';
constexpr int kDbusTypeInt32 = 'i';
constexpr int kDbusTypeUint32 = 'u';
constexpr int kDbusTypeString = 's';

// Connections and messages are opaque pointers here, and the library's 32-bit booleans are
// uint32_t. A signature that differs from the library's would still compile and fail only when
// called.
struct DbusApi {
  void (*errorInit)(DbusErrorRecord*) = nullptr;
  void (*errorFree)(DbusErrorRecord*) = nullptr;
  uint32_t (*errorIsSet)(const DbusErrorRecord*) = nullptr;
  void* (*busGetPrivate)(int type, DbusErrorRecord*) = nullptr;
  void (*setExitOnDisconnect)(void* connection, uint32_t exit) = nullptr;
  void (*connectionClose)(void* connection) = nullptr;
  void (*connectionUnref)(void* connection) = nullptr;
  void* (*newMethodCall)(const char* destination, const char* path, const char* interface,
                         const char* method) = nullptr;
  void (*iterInitAppend)(void* message, DbusIterRecord*) = nullptr;
  uint32_t (*iterAppendBasic)(DbusIterRecord*, int type, const void* value) = nullptr;
  void* (*sendWithReplyAndBlock)(void* connection, void* message, int timeoutMs, DbusErrorRecord*) = nullptr;
  uint32_t (*iterInit)(void* message, DbusIterRecord*) = nullptr;
  int (*iterArgType)(DbusIterRecord*) = nullptr;
  void (*iterGetBasic)(DbusIterRecord*, void* value) = nullptr;
  void (*messageUnref)(void* message) = nullptr;
};

// Written only inside loadDbus's call_once and just read afterwards, which is why callers need no
// lock.
DbusApi& dbusApi() {
  static DbusApi api;
  return api;
}

// The error's name and message, and the error freed; empty when none is set.
std::string dbusErrorText(DbusErrorRecord& e) {
  const DbusApi& d = dbusApi();
  std::string text;
  // A std::string must not be built from a null pointer, hence the two guards. The result reads
  // "name: message".
  if (d.errorIsSet(&e)) text = std::string(e.name ? e.name : "") + ": " + (e.message ? e.message : "");
  d.errorFree(&e);
  return text;
}

}  // namespace

DbusArg stringArg(std::string text) {
  DbusArg a;
  a.kind = daString;
  a.text = std::move(text);
  return a;
}

DbusArg uintArg(uint32_t value) {
  DbusArg a;
  a.kind = daUint;
  a.number = value;
  return a;
}

// Concurrent first callers wait until the one attempt is over. A failure is remembered as well, so
// later calls return false without searching again.
bool loadDbus() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    DbusApi& d = dbusApi();
    loaded = openOptionalLibrary(SystemLibraryId::dbus,
                                 {entryPoint("dbus_error_init", d.errorInit), entryPoint("dbus_error_free", d.errorFree),
                                  entryPoint("dbus_error_is_set", d.errorIsSet),
                                  entryPoint("dbus_bus_get_private", d.busGetPrivate),
                                  entryPoint("dbus_connection_set_exit_on_disconnect", d.setExitOnDisconnect),
                                  entryPoint("dbus_connection_close", d.connectionClose),
                                  entryPoint("dbus_connection_unref", d.connectionUnref),
                                  entryPoint("dbus_message_new_method_call", d.newMethodCall),
                                  entryPoint("dbus_message_iter_init_append", d.iterInitAppend),
                                  entryPoint("dbus_message_iter_append_basic", d.iterAppendBasic),
                                  entryPoint("dbus_connection_send_with_reply_and_block", d.sendWithReplyAndBlock),
                                  entryPoint("dbus_message_iter_init", d.iterInit),
                                  entryPoint("dbus_message_iter_get_arg_type", d.iterArgType),
                                  entryPoint("dbus_message_iter_get_basic", d.iterGetBasic),
                                  entryPoint("dbus_message_unref", d.messageUnref)},
                                 libraryLoader()) != nullptr;
  });
  return loaded;
}

// Clears `error` first and fills it only when it returns null. The caller owns the connection and
// gives it back through busClose.
DbusConnection busConnect(bool system, std::string& error) {
  error.clear();
  if (!loadDbus()) {
    error = "libdbus-1 is not installed";
    return nullptr;
  }
  const DbusApi& d = dbusApi();
  DbusErrorRecord e{};
  d.errorInit(&e);
  // libdbus numbers the session bus 0 and the system bus 1. A private connection is asked for
  // because a shared one must not be closed by its user.
  void* connection = d.busGetPrivate(system ? 1 : 0, &e);
  // Run on success too, since it also frees the error record.
  const std::string text = dbusErrorText(e);
  if (connection) {
    // A bus that goes away must never end the program.
    d.setExitOnDisconnect(connection, 0);
    return connection;
  }
  error = text.empty() ? (system ? "no system bus" : "no session bus") : text;
  return nullptr;
}

// Closing comes before dropping the reference, as libdbus demands for a private connection. The
// caller's variable is set to null, so a second call does nothing.
void busClose(DbusConnection& connection) {
  if (!connection) return;
  const DbusApi& d = dbusApi();
  d.connectionClose(connection);
  d.connectionUnref(connection);
  connection = nullptr;
}

// Blocks the calling thread until the reply, an error or the timeout. An error reply from the
// other side also arrives as a null answer with the error set, so `ok` means a real method return.
DbusReply dbusCall(DbusConnection connection, const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& method, const std::vector<DbusArg>& args,
                   int timeoutMs) {
  DbusReply reply;
  if (!connection) {
    reply.error = "not connected";
    return reply;
  }
  const DbusApi& d = dbusApi();
  void* message = d.newMethodCall(destination.c_str(), path.c_str(), interface.c_str(), method.c_str());
  if (!message) {
    reply.error = "out of memory";
    return reply;
  }
  DbusIterRecord iter{};
  d.iterInitAppend(message, &iter);
  for (const DbusArg& a : args) {
    if (a.kind == daString) {
      const char* text = a.text.c_str();
      // The library wants the address of the value, which for a string is the address of the char
      // pointer. It copies the text into the message at once, so the local may go.
      d.iterAppendBasic(&iter, kDbusTypeString, &text);
    } else {
      const uint32_t v = a.number;
      d.iterAppendBasic(&iter, kDbusTypeUint32, &v);
    }
  }
  DbusErrorRecord e{};
  d.errorInit(&e);
  void* answer = d.sendWithReplyAndBlock(connection, message, timeoutMs, &e);
  // Our reference is dropped before the answer is looked at, so both paths below release the
  // request.
  d.messageUnref(message);
  if (!answer) {
    reply.error = dbusErrorText(e);
    if (reply.error.empty()) reply.error = "no answer";
    return reply;
  }
  d.errorFree(&e);
  reply.ok = true;
  DbusIterRecord it{};
  // False for a reply without arguments: `ok` stays true and the value stays -1.
  if (d.iterInit(answer, &it)) {
    const int type = d.iterArgType(&it);
    if (type == kDbusTypeUint32) {
      // Read unsigned and widened to 64 bits, so 4294967295 keeps its value and is not mistaken
      // for the -1 that means no number.
      uint32_t v = 0;
      d.iterGetBasic(&it, &v);
      reply.value = v;
    } else if (type == kDbusTypeBoolean || type == kDbusTypeUnixFd || type == kDbusTypeInt32) {
      // A boolean is a 32-bit 0 or 1; a descriptor is a duplicate that is now ours.
      int32_t v = 0;
      d.iterGetBasic(&it, &v);
      reply.value = type == kDbusTypeBoolean ? (v ? 1 : 0) : v;
    }
  }
  d.messageUnref(answer);
  return reply;
}

// The bus itself answers this call. A failed call or no reply within 2 seconds counts as no owner,
// so false does not prove the name is free.
bool nameHasOwner(DbusConnection connection, const std::string& name) {
  const DbusReply r = dbusCall(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", {stringArg(name)}, 2000);
  return r.ok && r.value == 1;
}

}  // namespace mirsel
