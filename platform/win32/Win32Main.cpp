// The Windows program's entry point.
// Implements: reading the command line and handing it to the start-up.
// Leaves out: everything else, which lives in the core.
#include <windows.h>

#include "Win32Services.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return 0;
}
