// A stand-in for the system's PASSWORD.CPL: the first verification of a
// run refuses, every later one allows; each call is recorded.
#include "TestLog.h"

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND parent) {
  const bool allow = CountTestLogLines("VerifyScreenSavePwd") > 0;
  char line[200];
  std::snprintf(line, sizeof line, "VerifyScreenSavePwd %lu %s",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)), allow ? "allow" : "refuse");
  AppendTestLog(line);
  return allow ? TRUE : FALSE;
}
