// Whole files: reading pictures, archives, containers and other files the user opens, and replacing
// files the user would miss without ever leaving them torn.
#pragma once

#include <string>
#include <string_view>

namespace mirsel {

// The file's bytes; raises std::system_error ("cannot open PATH", "cannot read PATH") on failure.
std::string readFileBytes(const std::string& path);

// A regular file (a link is followed) stands at path.
bool isRegularFile(const std::string& path);

// A program found on the search path (PATH, else the system's default path); empty when none. A
// name with a "/" is taken as it is when it is an executable file.
std::string findOnPath(const std::string& program);

// The part of a path after its last "/" (empty when the path ends in "/"), the whole text when
// there is none: how messages name a file.
std::string lastPathPart(const std::string& path);

// name inside folder: "folder/name" with one "/" between them; name alone when the folder is empty
// or name is absolute.
std::string joinPath(const std::string& folder, const std::string& name);

// Writes bytes to a temporary file beside path ("NAME.saving-PID-N"), flushes it to the disk and
// renames it over path, so a failure at any point leaves the previous file whole. A link is
// followed, and an existing file keeps its permissions. Raises std::system_error: "cannot create
// a file beside PATH" (a folder without write permission), "cannot replace PATH" (a file without
// write permission, which is left as it is), "cannot write PATH" (a full disk, or a file past the
// size limit: SIGXFSZ is ignored from the first save on, so the write fails instead of ending
// the program). Temporary files of the same target left by processes that no longer run are removed.
void writeFileReplacing(const std::string& path, std::string_view bytes);

// Removes the "NAME.saving-PID-N" temporaries in folder of writers that no longer run (those of
// this process and of running processes stay): for a target that will never be written again,
// whose next save would otherwise never clear them.
void removeStaleTemporaries(const std::string& folder, const std::string& name);

// This process's own folder for files handed to other programs: made on first use as
// "mirsel-XXXXXX" by mkdtemp (mode 0700, so no other user can read it or plant a file or link in
// it) in the temporary folder (the first of TMPDIR, TEMP, TMP, TEMPDIR that is set and not empty,
// else "/tmp"), and made again when it has gone. Raises std::system_error "cannot create a folder
// in PATH".
std::string privateTempFolder();

}  // namespace mirsel
