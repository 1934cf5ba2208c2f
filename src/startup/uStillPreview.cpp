// The still preview: the project alone is extracted, loaded, stretched into
// the preview's size, and its temporary file removed at once.

#include "startup/uStillPreview.h"

#include <exception>
#include <vector>

#include "common/uClock.h"
#include "common/uTempFiles.h"
#include "render/uStretch.h"
#include "scene/uSceneLoad.h"
#include "scene/uQXProject.h"
#include "scene/uTempFileNames.h"

namespace qx {

namespace {

constexpr uint32_t kVisibilityPollMilliseconds = 10;

}  // namespace

std::optional<TBitmap> RenderStillPreview(const std::string& programPath, ITempFiles& tempFiles,
                                          IMessageBox& messageBox, int32_t width, int32_t height) {
  std::string projectTempFile;
  try {
    projectTempFile = tempFiles.Directory() + std::string(kProjectTempFileName);
    const TSceneSource scene = FindScenePackage(programPath);
    if (scene.Kind == TSceneSource::TKind::None) return std::nullopt;
    std::vector<std::string> targetNames = {projectTempFile};
    TProject project(messageBox);
    const bool loaded = ExtractAndLoad(scene, tempFiles, targetNames, project) == TSceneLoadResult::Loaded;
    if (!loaded || project.Picture().Empty() || width <= 0 || height <= 0) return std::nullopt;
    if (!TBitmap::SizeAllowed(width, height)) return std::nullopt;

    TBitmap preview;
    preview.SetSizeForOverwrite(width, height);
    StretchDraw(project.Picture(), preview);
    return preview;
  } catch (const std::exception&) {
    if (!projectTempFile.empty()) tempFiles.Delete(projectTempFile);
    return std::nullopt;
  }
}

TPreviewWait WaitForPreviewWindow(IPreviewWindow& window, IClock& clock, uint32_t timeoutMilliseconds) {
  const uint32_t start = clock.TickCount();
  for (;;) {
    if (!window.IsWindow()) return TPreviewWait::NotAWindow;
    if (window.IsVisible()) return TPreviewWait::Visible;
    if (clock.TickCount() - start >= timeoutMilliseconds) return TPreviewWait::TimedOut;
    window.ProcessMessages();
    clock.Sleep(kVisibilityPollMilliseconds);
  }
}

}  // namespace qx
