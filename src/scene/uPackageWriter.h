#pragma once
// Writes scene packages: the stored marker, the entry count and each entry
// as its size and bytes.

#include <vector>

#include "scene/uByteWriter.h"

namespace qx {

TBytes SerializePackage(const std::vector<TBytes>& entries);

}  // namespace qx
