// File-manager previews of the program's files: a shared MIME-info package that names the file
// types and a thumbnailer entry that copies the preview picture stored at the start of a file.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// XDG_DATA_HOME when set and not empty, else HOME/.local/share.
std::string dataHome();
std::string mimePackagePath();
std::string thumbnailerPath();
// The exact texts of the two files.
std::string mimePackageText();
std::string thumbnailerText();

// Writes text to path unless the file already holds exactly it; true when written. Makes the
// folder with its parents. Read and write failures are raised as std::system_error or
// std::filesystem::filesystem_error.
bool writeIfChanged(const std::string& path, const std::string& text);
// Runs "update-mime-database" on dataHome/mime when it is on the search path, for 10 s at most.
void updateMimeDatabase();
// Empty on success, else the message of the failure that stopped it.
std::string installFilePreviews();
void removeFilePreviews();
// Installs or removes the two files as the preference "filePreviews" says; with announce the status
// line says what now holds. A failure to install is always shown.
void applyFilePreviews(AppContext& app, bool announce);

}  // namespace mirsel
