// uSaverSession: to be written.
#include "saver/uSaverSession.h"
#include "saver/uSaverWindow.h"
#include "saver/uWaveMixFactory.h"
#include "common/uSystemLibraryPath.h"
#include "scene/uTempFileNames.h"
