#include "common/TestSupport.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace qx::test {

std::vector<uint8_t> CutJpegInScanData(std::vector<uint8_t> jpeg) {
  size_t sos = 0;
  while (sos + 3 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  if (sos + 3 >= jpeg.size()) throw std::runtime_error("no scan in the JPEG");
  const size_t scan = sos + 2 + (size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
  jpeg.resize(scan + (jpeg.size() - scan) / 2);
  return jpeg;
}

namespace {
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
  return value;
}
}  // namespace

std::filesystem::path BinaryDir() { return FromEnvironment("QX_BINARY_DIR"); }
// ctest passes only the first of the environment variables that
// qx_add_test lists (the discovered tests' properties split the list), so
// the source tree the tests were built from is also compiled in.
std::filesystem::path SourceDir() {
  if (const char* value = std::getenv("QX_SOURCE_DIR")) return value;
  return QX_TEST_SOURCE_TREE;
}

}  // namespace qx::test
