#pragma once
// The stand-in libraries append what they were asked to a log file named
// by the environment variable QX_TEST_LOG (a Windows path).

#include <windows.h>

#include <cstdio>
#include <cstring>

inline void AppendTestLog(const char* line) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("QX_TEST_LOG", path, MAX_PATH)) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

// How many lines the log holds that begin with prefix.
inline int CountTestLogLines(const char* prefix) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("QX_TEST_LOG", path, MAX_PATH)) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  int count = 0;
  char line[512];
  const size_t length = std::strlen(prefix);
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, prefix, length) == 0) ++count;
  }
  std::fclose(file);
  return count;
}
