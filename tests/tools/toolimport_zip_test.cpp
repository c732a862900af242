// A Fusion 360 library zip that also holds a large entry the importer never reads: only the tools
// JSON is inflated, so the import takes neither the time nor the memory of the large entry, which
// alone unpacks to more than an archive may.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "generated.h"
#include "tools/toolimport.h"

namespace mirsel {
namespace {

// Python's zlib packs 1.1 GiB of zeros as one megabyte block repeated (each starts afresh after
// a full flush), listed before the JSON in the directory.
constexpr const char* kMakeZip = R"(
import struct, sys, zlib
json = open(sys.argv[1], 'rb').read()
size = 1100 << 20
c = zlib.compressobj(9, zlib.DEFLATED, -15)
chunk = bytes(1 << 20)
block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
big = block * (size >> 20) + c.flush()
crc = 0
for _ in range(size >> 20):
    crc = zlib.crc32(chunk, crc)
small = zlib.compressobj(6, zlib.DEFLATED, -15)
packed = small.compress(json) + small.flush()
out, central = b'', b''
for name, data, usize, ucrc in ((b'textures/big.bin', big, size, crc), (b'tools.json', packed, len(json), zlib.crc32(json))):
    offset = len(out)
    out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 8, 0, 0, ucrc, len(data), usize, len(name), 0) + name + data
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 8, 0, 0, ucrc, len(data), usize,
                           len(name), 0, 0, 0, 0, 0, offset) + name
out += central + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 2, 2, len(central), len(out), 0)
open(sys.argv[2], 'wb').write(out)
)";

TEST(FusionZip, OnlyTheToolsJsonIsInflated) {
  std::string dir = testing::generatedData("gen_libraries.py");
  const char* tmp = std::getenv("MIRSEL_TEST_TMP");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/fusionzip-" + std::to_string(getpid());
  std::string script = base + ".py", zip = base + ".zip";
  {
    std::ofstream(script) << kMakeZip;
  }
  ASSERT_EQ(testing::runProgram({"/usr/bin/python3", script, dir + "/fusion.json", zip}), 0);
  std::string bytes = testing::readFileBytes(zip);
  std::filesystem::remove(script);
  std::filesystem::remove(zip);
  EXPECT_LT(bytes.size(), size_t{2} << 20);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  ToolImport r = fusionToolLibrary(bytes);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(r.tools.size(), 13u);
  EXPECT_EQ(r.tools[0].productId, "EM-1");
  // Inflating the large entry would take more than a gigabyte at its peak.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes";
}

}  // namespace
}  // namespace mirsel
