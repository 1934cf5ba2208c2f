#pragma once
// Where each field of a serialized project file begins, and patching the
// integers there: for tests that damage one field of a good file.

#include <array>
#include <cstddef>
#include <cstdint>

#include "scene/uSceneRecords.h"
#include "scene/uProjectWriter.h"

namespace qx::test {

// Where each field begins: Start[n] for field n (1 to 17), Start[18] the end.
struct TLayout {
  std::array<size_t, 19> Start{};
};

inline TLayout LayoutOf(const TProjectFileContents& scene) {
  const std::array<size_t, 18> sizes = {0,
                                        ProjectSignature.size(),
                                        4,
                                        scene.Title.size(),
                                        4,
                                        scene.Description.size(),
                                        4,
                                        scene.ThumbnailJpeg.size(),
                                        4,
                                        scene.WaveParams.size() * sizeof(TWaveParam),
                                        4,
                                        scene.MaskData.size() * 4,
                                        4,
                                        scene.PictureJpeg.size(),
                                        4,
                                        scene.SoundName.size(),
                                        sizeof(TWeatherParam),
                                        scene.Sounds ? sizeof(TSoundSlot) * kSoundSlotCount : 0};
  TLayout layout;
  layout.Start[1] = 0;
  for (size_t field = 2; field <= 18; ++field) layout.Start[field] = layout.Start[field - 1] + sizes[field - 1];
  return layout;
}

inline void PatchInt32(TBytes& bytes, size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace qx::test
