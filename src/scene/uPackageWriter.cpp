#include "scene/uPackageWriter.h"

#include "scene/uProjectExtractor.h"

namespace qx {

TBytes SerializePackage(const std::vector<TBytes>& entries) {
  TByteWriter out;
  const auto marker = StoredPackageMarker();
  out.Bytes(marker.data(), marker.size());
  out.Int32(static_cast<int32_t>(entries.size()));
  for (const TBytes& entry : entries) out.Int32(static_cast<int32_t>(entry.size())).Bytes(entry);
  return out.Take();
}

}  // namespace qx
