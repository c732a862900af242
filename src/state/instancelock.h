// One running copy per user: the lock file "running.lock" names its process, and a second launch
// that only carries files hands them over through request files in the folder "handed" beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

struct HandoffRequest {
  std::string token;
  std::vector<std::string> files;
};

// The lock file of the configuration folder.
std::string instanceLockPath();
// The process id in the lock file; 0 when missing, unreadable or not a whole number.
int32_t readLockPid(const std::string& lockPath);
// Whether a process runs under that id, a process of another user included.
bool processAlive(int32_t pid);
bool otherInstanceAlive(const std::string& lockPath);
void claimInstanceLock(const std::string& lockPath);
// Deletes the lock only while it names this process.
void releaseInstanceLock(const std::string& lockPath);
std::string handedDir(const std::string& lockPath);
// Hands the files to the running copy; true when it took them within the time-out.
bool handFilesOver(const std::string& lockPath, const std::vector<std::string>& files, const std::string& token,
                   int32_t timeoutMs);
// Takes every waiting request, and removes half-written or half-read files older than a minute.
std::vector<HandoffRequest> collectHandoffRequests(const std::string& lockPath);

}  // namespace mirsel
