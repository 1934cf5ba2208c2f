// A stand-in for the system's MPR.DLL: records the password change request.
#include "TestLog.h"

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR keyName, HWND parent, DWORD reserved1,
                                                                 DWORD reserved2) {
  char line[400];
  std::snprintf(line, sizeof line, "PwdChangePasswordA %s %lu %lu %lu", keyName ? keyName : "(null)",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)), static_cast<unsigned long>(reserved1),
                static_cast<unsigned long>(reserved2));
  AppendTestLog(line);
  return 0;
}
