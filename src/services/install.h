// Putting a checked release file in place of the running copy, in the form the copy was installed
// in, and starting the new version when the program ends. Only bytes that passed the manifest's
// check reach these steps: what is installed is that buffer, never the file read again.
#pragma once

#include <string>
#include <string_view>

namespace mirsel {

struct AppContext;

struct InstallResult {
  bool ok = false;
  std::string message;
};

// Installs the checked bytes of the release file downloaded to path. Never raises.
InstallResult install(AppContext& app, const std::string& path, std::string_view bytes);

// Starts the installed version when the user chose to restart into it. Never raises.
void restartProgram(AppContext& app);

// Replaces the file at path so that it is at every moment either the old or the new file: the
// bytes go to path + ".new" (a stale one is removed first; the new one is created exclusively and
// never through a link), are flushed, get mode 0755, and the file is renamed over path. Raises
// std::system_error.
void replaceFileAtomically(const std::string& path, std::string_view bytes);

// Whether an archive entry's name stays inside the folder it is unpacked into.
bool isSafeArchivePath(std::string_view name);

}  // namespace mirsel
