#include "scene/uProjectWriter.h"

namespace qx {

TBytes SerializeProject(const TProjectFileContents& contents) {
  TByteWriter out;
  out.Text(ProjectSignature);
  out.LengthAndText(contents.Title);
  out.LengthAndText(contents.Description);
  out.Int32(static_cast<int32_t>(contents.ThumbnailJpeg.size())).Bytes(contents.ThumbnailJpeg);
  out.Int32(static_cast<int32_t>(contents.WaveParams.size()));
  for (const TWaveParam& wave : contents.WaveParams) out.Record(wave);
  out.Int32(static_cast<int32_t>(contents.MaskData.size()));
  for (int32_t value : contents.MaskData) out.Int32(value);
  out.Int32(static_cast<int32_t>(contents.PictureJpeg.size())).Bytes(contents.PictureJpeg);
  out.LengthAndText(contents.SoundName);
  out.Record(contents.Weather);
  if (contents.Sounds) {
    for (const TSoundSlot& slot : *contents.Sounds) out.Record(slot);
  }
  return out.Take();
}

}  // namespace qx
