// What the program sees of the link to a controller: the state of the connection and of a job, and
// the snapshot of the link that the controller thread publishes and the application copies once a
// frame, with the controller's settings as last read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine/controllertables.h"
#include "machine/protocol.h"

namespace mirsel {

enum class ConnectionState : uint8_t { disconnected = 0, connecting = 1, connected = 2 };

// "csDisconnected", "csConnecting", "csConnected"; the empty text past the table.
std::string connectionStateLabel(ConnectionState s);

enum class JobState : uint8_t {
  idle = 0,
  running = 1,
  paused = 2,
  stopping = 3,
  done = 4,
  failed = 5,
  stopped = 6,
};

// "Idle", "Running" ... "Stopped"; the empty text for any value above 6.
std::string jobStateLabel(JobState s);

// A job that holds the machine: running, paused, or stopping.
inline bool jobStateActive(JobState s) { return s == JobState::running || s == JobState::paused || s == JobState::stopping; }

// A stored work offset of the controller ("G54", "G28", "TLO" ...) with its values.
struct StoredOffset {
  std::string tag;
  std::vector<double> values;
  bool operator==(const StoredOffset&) const = default;
};

// The snapshot of the link; a value (copies own their texts and lists). Times are seconds of
// controllerClock.
struct ControllerStatus {
  ConnectionState connState = ConnectionState::disconnected;
  bool isDemo = false;
  std::string portLabel;
  FirmwareKind firmware = FirmwareKind::unknown;
  std::string version;
  std::vector<std::string> infoLines;
  StatusReport report;
  double statusAge = 0;
  double lastStatusTime = 0;
  int32_t statusCount = 0;
  std::array<double, 6> workOffset{};
  std::string parserState;
  int32_t wcsIndex = 0;
  std::vector<StoredOffset> offsets;
  bool probeOk = false;
  std::vector<double> probePos;
  int32_t probeCount = 0;
  JobState jobState = JobState::idle;
  int32_t jobTotalLines = 0;
  int32_t linesSent = 0;
  int32_t linesAcked = 0;
  int32_t errorCount = 0;
  double jobElapsed = 0;
  double pausedTotal = 0;
  double sinceProgress = 0;
  int32_t errorLine = -1;
  std::string jobMessage;
  int32_t jobId = 0;
  std::string pauseMessage;
  std::string lastError;
  // Error answers to lines that were not the job's (console text, jogs, commands), counted, with
  // the code and the line of the last one: a caller that sent a line knows its answer.
  int32_t commandErrors = 0;
  int32_t commandErrorCode = 0;
  std::string commandErrorLine;
  int32_t alarmCode = 0;
  std::string alarmMessage;
  int32_t rxBufferSize = 0;
  int32_t bytesInFlight = 0;
  bool checkMode = false;
  int32_t settingsGeneration = 0;
  std::string connError;
};

// The controller's settings as last published: values by setting number, the descriptions and
// groups a grblHAL controller reports, and the generation they were published with.
struct ControllerSettings {
  std::map<int32_t, std::string> values;
  std::map<int32_t, SettingInfo> infos;
  std::map<int32_t, std::string> groups;
  int32_t generation = 0;
};

// Seconds of the monotonic clock since the machine link was first used: the time base of the
// status and of console entries.
double controllerClock();

}  // namespace mirsel
