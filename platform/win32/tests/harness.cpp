// The Wine tests' helper on the Windows side. Each command prints what it
// saw as "key=value" lines for the driver script to check:
//   run TIMEOUT_MS PROGRAM [ARGS...]    start a program, report and dismiss its message boxes, its exit code and time
//   preview TIMEOUT_MS PROGRAM          make a visible window and run PROGRAM /p <its handle>
//   window CLASS TIMEOUT_MS [TITLE]     wait for a visible top-level window of the class (and title); its rectangle and styles
//   screen                              the primary screen's size, the monitor count, the virtual screen
//   count CLASS                         how many visible top-level windows of the class exist
//   gone CLASS TIMEOUT_MS               wait until no window of the class is left
//   dialog CAPTION ACTION...            drive a dialog: state:TEXT click:TEXT slider slide:N close sleep:MS rect:TEXT focus foreground
//   make-wav PATH FRAMES                a 22,050 Hz 16-bit stereo WAV with a sample pattern that never repeats early
//   wav-check CAPTURE SOURCE            whether CAPTURE plays SOURCE from its start, twice in a row (a loop)
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TArguments = std::vector<std::string>;

std::string Quote(const std::string& text) {
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
  return "\"" + text + "\"";
}

// Handles this thread's messages for up to the given time.
void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

struct TFoundWindows {
  DWORD ProcessId = 0;
  std::string ClassName;
  std::vector<HWND> Windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<TFoundWindows*>(data);
  char className[256] = {};
  GetClassNameA(window, className, sizeof className);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (found->ProcessId && processId != found->ProcessId) return TRUE;
  if (!found->ClassName.empty() && found->ClassName != className) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  found->Windows.push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows(const std::string& className, DWORD processId = 0) {
  TFoundWindows found;
  found.ProcessId = processId;
  found.ClassName = className;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found.Windows;
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM data) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (_stricmp(className, "Static") == 0) {
    const std::string text = WindowText(window);
    if (!text.empty()) *reinterpret_cast<std::string*>(data) += text;
  }
  return TRUE;
}

// Reports and dismisses the message boxes a process shows.
void DismissMessageBoxes(DWORD processId) {
  for (HWND box : TopLevelWindows("#32770", processId)) {
    std::string text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    std::printf("message=%s\n", text.c_str());
    std::printf("message_title=%s\n", WindowText(box).c_str());
    PostMessageA(box, WM_CLOSE, 0, 0);
  }
}

// Runs the command line, pumping messages, until it ends or the time is up.
int RunProcess(const std::string& commandLine, DWORD timeout) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  LARGE_INTEGER frequency, started, ended;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&started);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("start_error=%lu\n", GetLastError());
    return 2;
  }
  const DWORD start = GetTickCount();
  DWORD exitCode = STILL_ACTIVE;
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 50, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) break;
    Pump(0);
    DismissMessageBoxes(process.dwProcessId);
    if (GetTickCount() - start > timeout) {
      std::printf("timeout=1\n");
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  QueryPerformanceCounter(&ended);
  GetExitCodeProcess(process.hProcess, &exitCode);
  std::printf("exit=%lu\n", exitCode);
  std::printf("ms=%.1f\n", static_cast<double>(ended.QuadPart - started.QuadPart) * 1000.0 /
                               static_cast<double>(frequency.QuadPart));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

int CommandRun(const TArguments& arguments) {
  if (arguments.size() < 2) return 2;
  std::string line;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) line += ' ';
    line += Quote(arguments[i]);
  }
  return RunProcess(line, static_cast<DWORD>(std::atoi(arguments[0].c_str())));
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The display settings' preview: a small visible window whose handle the
// program gets in decimal.
int CommandPreview(const TArguments& arguments) {
  if (arguments.size() != 2) return 2;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "QxPreviewHost";
  RegisterClassA(&windowClass);
  HWND host = CreateWindowExA(0, "QxPreviewHost", "Preview host", WS_OVERLAPPEDWINDOW, 40, 40, 200, 160, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  Pump(200);
  std::printf("host=%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host)));
  const int result = RunProcess(Quote(arguments[1]) + " /p " + std::to_string(reinterpret_cast<UINT_PTR>(host)),
                                static_cast<DWORD>(std::atoi(arguments[0].c_str())));
  DestroyWindow(host);
  return result;
}

void PrintWindow(HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  std::printf("hwnd=%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  std::printf("rect=%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right, outer.bottom);
  std::printf("client=%ldx%ld\n", client.right, client.bottom);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("origin=%ld,%ld\n", origin.x, origin.y);
  std::printf("popup=%d\n", (style & WS_POPUP) ? 1 : 0);
  std::printf("caption=%d\n", (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
  std::printf("sizeable=%d\n", (style & WS_THICKFRAME) ? 1 : 0);
  std::printf("maximizebox=%d\n", (style & WS_MAXIMIZEBOX) ? 1 : 0);
  std::printf("topmost=%d\n", (exStyle & WS_EX_TOPMOST) ? 1 : 0);
  std::printf("title=%s\n", WindowText(window).c_str());
}

int CommandWindow(const TArguments& arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return 2;
  const DWORD timeout = static_cast<DWORD>(std::atoi(arguments[1].c_str()));
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window : TopLevelWindows(arguments[0])) {
      if (arguments.size() == 3 && WindowText(window) != arguments[2]) continue;
      PrintWindow(window);
      return 0;
    }
    if (GetTickCount() - start > timeout) {
      std::printf("found=0\n");
      return 1;
    }
    Pump(50);
  }
}

int CommandScreen() {
  std::printf("screen=%dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  std::printf("monitors=%d\n", GetSystemMetrics(SM_CMONITORS));
  std::printf("virtual=%d,%d,%dx%d\n", GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
  return 0;
}

int CommandCount(const TArguments& arguments) {
  if (arguments.size() != 1) return 2;
  std::printf("count=%u\n", static_cast<unsigned>(TopLevelWindows(arguments[0]).size()));
  return 0;
}

int CommandGone(const TArguments& arguments) {
  if (arguments.size() != 2) return 2;
  const DWORD timeout = static_cast<DWORD>(std::atoi(arguments[1].c_str()));
  const DWORD start = GetTickCount();
  while (!TopLevelWindows(arguments[0]).empty()) {
    if (GetTickCount() - start > timeout) {
      std::printf("gone=0\n");
      return 1;
    }
    Pump(50);
  }
  std::printf("gone=1\n");
  return 0;
}

struct TControlSearch {
  std::string Text;
  std::string ClassName;
  HWND Found = nullptr;
};

BOOL CALLBACK FindControl(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TControlSearch*>(data);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if ((!search->Text.empty() && WindowText(window) == search->Text) ||
      (!search->ClassName.empty() && _stricmp(className, search->ClassName.c_str()) == 0)) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

HWND Control(HWND dialog, const std::string& text, const std::string& className = "") {
  TControlSearch search{text, className, nullptr};
  EnumChildWindows(dialog, FindControl, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// One dialog action; false when it could not be done.
bool DialogAction(HWND dialog, const std::string& action) {
  const size_t colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  const std::string operand = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "sleep") {
    Pump(static_cast<DWORD>(std::atoi(operand.c_str())));
    return true;
  }
  if (verb == "foreground") {
    SetForegroundWindow(dialog);
    return true;
  }
  if (verb == "close") {
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return true;
  }
  if (verb == "focus") {
    // The keyboard focus of the dialog's thread, by its text or class.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus) {
      std::printf("focus=\n");
      return true;
    }
    std::string name = WindowText(info.hwndFocus);
    if (name.empty()) {
      char className[64] = {};
      GetClassNameA(info.hwndFocus, className, sizeof className);
      name = className;
    }
    std::printf("focus=%s\n", name.c_str());
    return true;
  }
  if (verb == "slider" || verb == "slide") {
    HWND slider = Control(dialog, "", TRACKBAR_CLASSA);
    if (!slider) return false;
    if (verb == "slide") {
      const int position = std::atoi(operand.c_str());
      SendMessageA(slider, TBM_SETPOS, TRUE, position);
      SendMessageA(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                   reinterpret_cast<LPARAM>(slider));
    }
    std::printf("slider=%ld\n", static_cast<long>(SendMessageA(slider, TBM_GETPOS, 0, 0)));
    return true;
  }
  HWND control = Control(dialog, operand);
  if (!control) {
    std::printf("missing=%s\n", operand.c_str());
    return false;
  }
  if (verb == "click") {
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
  }
  if (verb == "state") {
    std::printf("%s=checked:%d,enabled:%d\n", operand.c_str(),
                SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0, IsWindowEnabled(control) ? 1 : 0);
    return true;
  }
  if (verb == "rect") {
    RECT rect{};
    GetWindowRect(control, &rect);
    POINT topLeft{rect.left, rect.top};
    ScreenToClient(GetParent(control), &topLeft);
    std::printf("%s=%ld,%ld,%ldx%ld\n", operand.c_str(), topLeft.x, topLeft.y, rect.right - rect.left,
                rect.bottom - rect.top);
    return true;
  }
  return false;
}

int CommandDialog(const TArguments& arguments) {
  if (arguments.empty()) return 2;
  HWND dialog = FindWindowA(nullptr, arguments[0].c_str());
  if (!dialog) {
    std::printf("found=0\n");
    return 1;
  }
  PrintWindow(dialog);
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (!DialogAction(dialog, arguments[i])) {
      std::printf("failed=%s\n", arguments[i].c_str());
      return 1;
    }
  }
  return 0;
}

constexpr int kWaveRate = 22050;
constexpr int kWaveChannels = 2;

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

int CommandMakeWav(const TArguments& arguments) {
  if (arguments.size() != 2) return 2;
  const uint32_t frames = static_cast<uint32_t>(std::atoi(arguments[1].c_str()));
  const uint32_t dataBytes = frames * kWaveChannels * 2;
  std::vector<uint8_t> bytes;
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  PutLittleEndian(bytes, 36 + dataBytes, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittleEndian(bytes, 16, 4);
  PutLittleEndian(bytes, 1, 2);
  PutLittleEndian(bytes, kWaveChannels, 2);
  PutLittleEndian(bytes, kWaveRate, 4);
  PutLittleEndian(bytes, kWaveRate * kWaveChannels * 2, 4);
  PutLittleEndian(bytes, kWaveChannels * 2, 2);
  PutLittleEndian(bytes, 16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  PutLittleEndian(bytes, dataBytes, 4);
  for (uint32_t i = 0; i < frames * kWaveChannels; ++i) {
    // Never zero, and different from its neighbours, so that a shifted copy never matches.
    const int32_t sample = static_cast<int32_t>((i * 2654435761u) >> 20) % 16000 + 100;
    PutLittleEndian(bytes, static_cast<uint32_t>(static_cast<int16_t>(i % 2 ? -sample : sample)), 2);
  }
  FILE* file = std::fopen(arguments[0].c_str(), "wb");
  if (!file) return 1;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return 0;
}

// The 16-bit samples of a WAV file's data chunk.
std::vector<int16_t> WaveSamples(const std::string& path, int& channels, int& rate) {
  std::vector<int16_t> samples;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return samples;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  auto read32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = read32(at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 16 <= bytes.size()) {
      channels = bytes[at + 10] | bytes[at + 11] << 8;
      rate = static_cast<int>(read32(at + 12));
    }
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      // A capture still being written may claim more than it holds.
      const size_t end = std::min<size_t>(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 1 < end; i += 2) samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

int CommandWavCheck(const TArguments& arguments) {
  if (arguments.size() != 2) return 2;
  int captureChannels = 0, captureRate = 0, sourceChannels = 0, sourceRate = 0;
  const auto capture = WaveSamples(arguments[0], captureChannels, captureRate);
  const auto source = WaveSamples(arguments[1], sourceChannels, sourceRate);
  std::printf("capture_format=%dx%d\n", captureRate, captureChannels);
  std::printf("capture_samples=%u\n", static_cast<unsigned>(capture.size()));
  size_t first = 0;
  while (first < capture.size() && capture[first] == 0) ++first;
  std::printf("leading_silence_frames=%u\n", static_cast<unsigned>(first / 2));
  auto matches = [&](size_t offset) {
    if (source.empty() || offset + source.size() > capture.size()) return false;
    return std::memcmp(&capture[offset], source.data(), source.size() * sizeof(int16_t)) == 0;
  };
  std::printf("plays_from_start=%d\n", matches(first) ? 1 : 0);
  std::printf("loops=%d\n", matches(first + source.size()) ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: qxwin32-harness run|preview|window|count|gone|dialog|make-wav|wav-check ... (see the source)\n");
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const TArguments arguments(argv + 2, argv + argc);
  int result = 2;
  if (command == "run") result = CommandRun(arguments);
  else if (command == "preview") result = CommandPreview(arguments);
  else if (command == "window") result = CommandWindow(arguments);
  else if (command == "count") result = CommandCount(arguments);
  else if (command == "screen") result = CommandScreen();
  else if (command == "gone") result = CommandGone(arguments);
  else if (command == "dialog") result = CommandDialog(arguments);
  else if (command == "make-wav") result = CommandMakeWav(arguments);
  else if (command == "wav-check") result = CommandWavCheck(arguments);
  else std::fprintf(stderr, "qxwin32-harness: unknown command '%s'\n", command.c_str());
  std::fflush(stdout);
  return result;
}
