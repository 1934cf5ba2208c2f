#include "Win32ConfigDialog.h"

#include <commctrl.h>

#include <memory>
#include <utility>
#include <vector>

#include "Win32Dib.h"
#include "Win32ProfileStore.h"
#include "Win32Services.h"
#include "Win32WaveOut.h"
#include "Win32WindowObject.h"
#include "config/uConfigDialog.h"
#include "sound/uWaveMixer.h"
#include "startup/uStartupDecision.h"

namespace qx {

namespace {

constexpr char kDialogClass[] = "QuellmoorConfigDialog";
constexpr char kPicturePanelClass[] = "QuellmoorPicturePanel";
constexpr char kSettingsPanelClass[] = "QuellmoorSettingsPanel";
constexpr char kCaption[] = "Configuration";
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

constexpr COLORREF kFaceColour = RGB(240, 240, 240);
constexpr COLORREF kBoxOutline = RGB(208, 208, 208);
constexpr COLORREF kShadowFill = RGB(232, 232, 232);
constexpr COLORREF kShadowOuterOutline = RGB(224, 224, 224);
constexpr COLORREF kFrameFill = RGB(248, 248, 248);
constexpr COLORREF kFrameOutline = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);

constexpr int kClientWidth = 397;
constexpr int kClientHeight = 322;

// Control identifiers; OK and Cancel keep the system's, so that Enter and
// Escape reach them through the dialog manager.
enum : int {
  kIdPicturePanel = 100,
  kIdSettingsPanel,
  kIdSpeedLabel,
  kIdSpeed,
  kIdReset,
  kIdStretch,
  kIdProportional,
  kIdSound,
  kIdAutoPreview,
  kIdEveryMonitor,
};

// A rectangle in the layout's 96-DPI pixels, relative to its parent.
struct TLayoutRect {
  int Left, Top, Width, Height;
};

// Inside the picture panel (Panel1).
constexpr TLayoutRect kPicturePanel{9, 11, 280, 306};
constexpr TLayoutRect kTitleBox{8, 210, 259, 17};
constexpr TLayoutRect kTitleText{11, 212, 257, 13};
constexpr TLayoutRect kDescriptionBox{8, 231, 259, 65};
constexpr TLayoutRect kDescriptionText{12, 233, 251, 54};
constexpr TLayoutRect kShadowOuter{10, 7, 259, 197};
constexpr TLayoutRect kShadowInner{11, 9, 257, 194};
constexpr TLayoutRect kPictureFrame{8, 7, 259, 195};
// The picture area at (8, 8) of the frame; the picture box fills it.
constexpr TLayoutRect kPictureBox{8 + 8, 7 + 8, TConfigDialog::kPreviewWidth, TConfigDialog::kPreviewHeight};
// Inside the settings panel (Panel3).
constexpr TLayoutRect kSettingsPanel{289, 19, 99, 175};
constexpr TLayoutRect kSpeedLabel{33, 6, 30, 13};
constexpr TLayoutRect kSpeed{5, 25, 88, 20};
constexpr TLayoutRect kReset{23, 51, 56, 19};
constexpr TLayoutRect kStretch{7, 80, 62, 17};
constexpr TLayoutRect kProportional{7, 98, 77, 17};
constexpr TLayoutRect kSound{7, 117, 77, 17};
constexpr TLayoutRect kSeparator{5, 142, 89, 1};
constexpr TLayoutRect kAutoPreview{7, 150, 89, 17};
// On the dialog. The every-monitor box sits in the free band below the
// settings panel and above OK, so that no other control moves; its text
// wraps over up to four lines.
constexpr TLayoutRect kEveryMonitor{291, 196, 105, 53};
constexpr TLayoutRect kOk{300, 250, 75, 25};
constexpr TLayoutRect kCancel{300, 280, 75, 25};

class TWin32ConfigWindow;

// The dialog's application: a quit request ends the message loop.
class TWin32ConfigApplication : public IConfigApplication {
 public:
  explicit TWin32ConfigApplication(TWin32MessageBox& messageBox) : MessageBox_(messageBox) {}
  void RequestQuit() override { PostQuitMessage(0); }
  void ShowError(const std::string& message) override {
    MessageBox_.Show(std::string(kApplicationTitle), message, TMessageIcon::Error);
  }

 private:
  TWin32MessageBox& MessageBox_;
};

class TWin32ConfigWindow {
 public:
  TWin32ConfigWindow(HINSTANCE instance, TConfigDialog& model, TWin32MessageBox& messageBox);
  ~TWin32ConfigWindow();
  TWin32ConfigWindow(const TWin32ConfigWindow&) = delete;
  TWin32ConfigWindow& operator=(const TWin32ConfigWindow&) = delete;

  int Run();

 private:
  // The window procedure of each class (ForwardToOwner) hands its messages
  // to one of these.
  LRESULT HandleDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandlePicturePanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleSettingsPanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void PaintPicturePanel(HWND window);
  void PaintSettingsPanel(HWND window);
  void DrawPreview(HDC dc);

  void CreateControls();
  void CreateFonts();
  // Lays the dialog and every control out again for a new DPI (a monitor of
  // another scale); outer is the dialog's new rectangle, or nullptr to keep
  // its centre.
  void ApplyDpi(int dpi, const RECT* outer);
  HWND CreateControl(HWND parent, const char* className, const char* text, DWORD style, const TLayoutRect& rect,
                     int id, HFONT font);
  int Scale(int value) const { return MulDiv(value, Dpi_, 96); }
  RECT Scaled(const TLayoutRect& rect) const;

  void OnCommand(int id);
  void OnSliderMoved();
  // Shows the model's state in the controls, after every event.
  void ShowModel();
  void CloseWhenAsked();

  HINSTANCE Instance_;
  TConfigDialog& Model_;
  TWin32MessageBox& MessageBox_;
  int Dpi_ = 96;
  HFONT Font_ = nullptr;
  HFONT BoldFont_ = nullptr;
  HBRUSH FaceBrush_ = nullptr;
  HBRUSH WhiteBrush_ = nullptr;
  HWND Dialog_ = nullptr;
  HWND PicturePanel_ = nullptr;
  HWND SettingsPanel_ = nullptr;
  HWND Speed_ = nullptr;
  HWND Stretch_ = nullptr;
  HWND Proportional_ = nullptr;
  HWND Sound_ = nullptr;
  HWND EveryMonitor_ = nullptr;
  HWND AutoPreview_ = nullptr;
  // Every control with its place in 96-DPI pixels and whether it takes the font.
  struct TPlacedControl {
    HWND Window;
    TLayoutRect Rect;
    bool TakesFont;
  };
  std::vector<TPlacedControl> Placed_;
  bool TimerRunning_ = false;
  bool Closed_ = false;
  bool Showing_ = false;  // inside ShowModel: control changes are ours, not the user's
  std::string ShownTitle_;
  std::string ShownDescription_;
};

void FillRectangle(HDC dc, const RECT& rect, COLORREF fill, COLORREF outline) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, outline);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(brush);
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

TWin32ConfigWindow::TWin32ConfigWindow(HINSTANCE instance, TConfigDialog& model, TWin32MessageBox& messageBox)
    : Instance_(instance), Model_(model), MessageBox_(messageBox), Dpi_(SystemDpi()) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  FaceBrush_ = CreateSolidBrush(kFaceColour);
  WhiteBrush_ = CreateSolidBrush(kWhite);
  CreateFonts();

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpfnWndProc = ForwardToOwner<TWin32ConfigWindow, &TWin32ConfigWindow::HandleDialog>;
  windowClass.hbrBackground = FaceBrush_;
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.lpszClassName = kDialogClass;
  RegisterClassExA(&windowClass);
  windowClass.hIcon = nullptr;
  windowClass.lpfnWndProc = ForwardToOwner<TWin32ConfigWindow, &TWin32ConfigWindow::HandlePicturePanel>;
  windowClass.lpszClassName = kPicturePanelClass;
  RegisterClassExA(&windowClass);
  windowClass.lpfnWndProc = ForwardToOwner<TWin32ConfigWindow, &TWin32ConfigWindow::HandleSettingsPanel>;
  windowClass.hbrBackground = WhiteBrush_;
  windowClass.lpszClassName = kSettingsPanelClass;
  RegisterClassExA(&windowClass);

  // A fixed dialog frame: caption and close box, no resizing, no minimise
  // or maximise; the client area has the layout's size.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT outer{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  Dialog_ = CreateWindowExA(exStyle, kDialogClass, kCaption, style, left, top, width, height, nullptr, nullptr,
                            instance, this);
  if (Dialog_) {
    CreateControls();
    // The system's DPI may differ from that of the monitor the dialog
    // opened on (Windows 10 and later tell the latter).
    using TDpiForWindow = UINT(WINAPI*)(HWND);
    const auto dpiForWindow = User32Entry<TDpiForWindow>("GetDpiForWindow");
    const int dpi = dpiForWindow ? static_cast<int>(dpiForWindow(Dialog_)) : 0;
    if (dpi > 0 && dpi != Dpi_) ApplyDpi(dpi, nullptr);
  }
  MessageBox_.SetOwner(Dialog_);
}

void TWin32ConfigWindow::CreateFonts() {
  const int fontHeight = -MulDiv(8, Dpi_, 72);
  Font_ = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
  BoldFont_ = CreateFontA(fontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
}

void TWin32ConfigWindow::ApplyDpi(int dpi, const RECT* outer) {
  Dpi_ = dpi;
  HFONT oldFont = Font_;
  HFONT oldBoldFont = BoldFont_;
  CreateFonts();
  for (const TPlacedControl& control : Placed_) {
    const RECT box = Scaled(control.Rect);
    SetWindowPos(control.Window, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.TakesFont) SendMessageA(control.Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font_), TRUE);
  }
  SendMessageA(Speed_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scale(15)), 0);
  DeleteObject(oldFont);
  DeleteObject(oldBoldFont);
  if (outer) {
    SetWindowPos(Dialog_, nullptr, outer->left, outer->top, outer->right - outer->left, outer->bottom - outer->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    RECT current{};
    GetWindowRect(Dialog_, &current);
    RECT client{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongA(Dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(Dialog_, GWL_EXSTYLE)));
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    SetWindowPos(Dialog_, nullptr, (current.left + current.right - width) / 2, (current.top + current.bottom - height) / 2,
                 width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(Dialog_, nullptr, TRUE);
}

TWin32ConfigWindow::~TWin32ConfigWindow() {
  if (Dialog_) DestroyWindow(Dialog_);
  MessageBox_.SetOwner(nullptr);
  DeleteObject(Font_);
  DeleteObject(BoldFont_);
  DeleteObject(FaceBrush_);
  DeleteObject(WhiteBrush_);
}

RECT TWin32ConfigWindow::Scaled(const TLayoutRect& rect) const {
  return RECT{Scale(rect.Left), Scale(rect.Top), Scale(rect.Left + rect.Width), Scale(rect.Top + rect.Height)};
}

HWND TWin32ConfigWindow::CreateControl(HWND parent, const char* className, const char* text, DWORD style,
                                       const TLayoutRect& rect, int id, HFONT font) {
  const RECT box = Scaled(rect);
  HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                 box.right - box.left, box.bottom - box.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance_, this);
  if (control && font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (control) Placed_.push_back({control, rect, font != nullptr});
  return control;
}

void TWin32ConfigWindow::CreateControls() {
  // Created in the tab order: the dialog manager moves the focus along the
  // creation order of the windows that have WS_TABSTOP.
  PicturePanel_ = CreateControl(Dialog_, kPicturePanelClass, "", WS_TABSTOP, kPicturePanel, kIdPicturePanel, nullptr);
  SettingsPanel_ = CreateControl(Dialog_, kSettingsPanelClass, "", 0, kSettingsPanel, kIdSettingsPanel, nullptr);
  SetWindowLongPtrA(SettingsPanel_, GWL_EXSTYLE,
                    GetWindowLongPtrA(SettingsPanel_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  Stretch_ = CreateControl(SettingsPanel_, WC_BUTTONA, "Stretch", BS_CHECKBOX | WS_TABSTOP, kStretch, kIdStretch, Font_);
  AutoPreview_ = CreateControl(SettingsPanel_, WC_BUTTONA, "Auto Preview", BS_CHECKBOX | WS_TABSTOP, kAutoPreview,
                               kIdAutoPreview, Font_);
  Sound_ = CreateControl(SettingsPanel_, WC_BUTTONA, "Sound", BS_CHECKBOX | WS_TABSTOP, kSound, kIdSound, Font_);
  Proportional_ = CreateControl(SettingsPanel_, WC_BUTTONA, "Proportional", BS_CHECKBOX | WS_TABSTOP, kProportional,
                                kIdProportional, Font_);
  Speed_ = CreateControl(SettingsPanel_, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_AUTOTICKS | TBS_FIXEDLENGTH | WS_TABSTOP,
                         kSpeed, kIdSpeed, Font_);
  SendMessageA(Speed_, TBM_SETRANGE, FALSE, MAKELPARAM(0, TConfigDialog::kSliderMax));
  SendMessageA(Speed_, TBM_SETTICFREQ, 5, 0);
  SendMessageA(Speed_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scale(15)), 0);
  SendMessageA(Speed_, TBM_SETPOS, TRUE, 0);
  CreateControl(SettingsPanel_, WC_STATICA, "Speed", SS_LEFT, kSpeedLabel, kIdSpeedLabel, Font_);
  // A flat button of the toolkit takes no focus.
  CreateControl(SettingsPanel_, WC_BUTTONA, "Reset", BS_PUSHBUTTON | BS_FLAT, kReset, kIdReset, Font_);
  EveryMonitor_ = CreateControl(Dialog_, WC_BUTTONA, "Show the scene on every monitor",
                                BS_CHECKBOX | BS_MULTILINE | BS_TOP | WS_TABSTOP, kEveryMonitor, kIdEveryMonitor, Font_);
  CreateControl(Dialog_, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kOk, IDOK, Font_);
  CreateControl(Dialog_, WC_BUTTONA, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancel, IDCANCEL, Font_);
}

int TWin32ConfigWindow::Run() {
  if (!Dialog_) return 1;
  ShowWindow(Dialog_, SW_SHOW);
  UpdateWindow(Dialog_);
  Model_.Show();
  ShowModel();
  SetFocus(PicturePanel_);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (Dialog_ && IsDialogMessageA(Dialog_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (!Closed_) {
    // A quit request (a failed extraction or load) ends the loop first.
    Closed_ = true;
    Model_.CleanUp();
  }
  return 0;
}

void TWin32ConfigWindow::ShowModel() {
  Showing_ = true;
  auto showBox = [](HWND box, const TCheckBoxState& state) {
    SendMessageA(box, BM_SETCHECK, state.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(box, state.Enabled ? TRUE : FALSE);
  };
  showBox(Stretch_, Model_.Stretch());
  showBox(Proportional_, Model_.Proportional());
  showBox(Sound_, Model_.Sound());
  showBox(EveryMonitor_, Model_.EveryMonitor());
  showBox(AutoPreview_, Model_.AutoPreview());
  if (SendMessageA(Speed_, TBM_GETPOS, 0, 0) != Model_.SliderPosition()) {
    SendMessageA(Speed_, TBM_SETPOS, TRUE, Model_.SliderPosition());
  }
  if (Model_.TimerOn() != TimerRunning_) {
    if (Model_.TimerOn()) {
      // Off and on again: a fresh interval.
      SetTimer(Dialog_, kAnimationTimer, 1, nullptr);
    } else {
      KillTimer(Dialog_, kAnimationTimer);
    }
    TimerRunning_ = Model_.TimerOn();
  }
  if (Model_.TitleText() != ShownTitle_ || Model_.DescriptionText() != ShownDescription_) {
    ShownTitle_ = Model_.TitleText();
    ShownDescription_ = Model_.DescriptionText();
    InvalidateRect(PicturePanel_, nullptr, FALSE);
  }
  if (Model_.TakeFocusRequest()) SetFocus(PicturePanel_);
  if (HDC dc = GetDC(PicturePanel_)) {
    DrawPreview(dc);
    ReleaseDC(PicturePanel_, dc);
  }
  Showing_ = false;
  CloseWhenAsked();
}

void TWin32ConfigWindow::CloseWhenAsked() {
  if (Model_.CloseRequested() && Dialog_) DestroyWindow(Dialog_);
}

void TWin32ConfigWindow::OnCommand(int id) {
  switch (id) {
    case kIdStretch: Model_.SetStretch(!Model_.Stretch().Checked); break;
    case kIdProportional: Model_.SetProportional(!Model_.Proportional().Checked); break;
    case kIdSound: Model_.SetSound(!Model_.Sound().Checked); break;
    case kIdEveryMonitor: Model_.SetEveryMonitor(!Model_.EveryMonitor().Checked); break;
    case kIdAutoPreview: Model_.SetAutoPreview(!Model_.AutoPreview().Checked); break;
    case kIdReset: Model_.ResetSpeed(); break;
    case IDOK: Model_.Accept(); break;
    case IDCANCEL: Model_.Cancel(); break;
    default: return;
  }
  ShowModel();
}

void TWin32ConfigWindow::OnSliderMoved() {
  const int position = static_cast<int>(SendMessageA(Speed_, TBM_GETPOS, 0, 0));
  if (position == Model_.SliderPosition()) return;
  Model_.SetSliderPosition(position);
  ShowModel();
}

void TWin32ConfigWindow::DrawPreview(HDC dc) {
  const RECT box = Scaled(kPictureBox);
  const TBitmap& preview = Model_.Preview();
  if (box.right - box.left == preview.Width() && box.bottom - box.top == preview.Height()) {
    DrawBitmap(dc, preview, box.left, box.top);
  } else {
    StretchBitmap(dc, preview, box);
  }
}

void TWin32ConfigWindow::PaintPicturePanel(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, FaceBrush_);
  FillRectangle(dc, Scaled(kTitleBox), kWhite, kBoxOutline);
  FillRectangle(dc, Scaled(kDescriptionBox), kWhite, kBoxOutline);
  FillRectangle(dc, Scaled(kShadowOuter), kShadowFill, kShadowOuterOutline);
  FillRectangle(dc, Scaled(kShadowInner), kShadowFill, kBoxOutline);
  FillRectangle(dc, Scaled(kPictureFrame), kFrameFill, kFrameOutline);
  DrawPreview(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, BoldFont_);
  RECT title = Scaled(kTitleText);
  DrawTextA(dc, ShownTitle_.c_str(), static_cast<int>(ShownTitle_.size()), &title,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, Font_);
  // No word wrap: line breaks in the text start new lines, the rest is cut off.
  RECT description = Scaled(kDescriptionText);
  DrawTextA(dc, ShownDescription_.c_str(), static_cast<int>(ShownDescription_.size()), &description,
            DT_LEFT | DT_TOP | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

void TWin32ConfigWindow::PaintSettingsPanel(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRectangle(dc, client, kWhite, kBoxOutline);
  RECT separator = Scaled(kSeparator);
  if (separator.bottom <= separator.top) separator.bottom = separator.top + 1;
  HBRUSH line = CreateSolidBrush(kBoxOutline);
  FillRect(dc, &separator, line);
  DeleteObject(line);
  EndPaint(window, &paint);
}

LRESULT TWin32ConfigWindow::HandleDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && !Showing_) OnCommand(LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kAnimationTimer && !Closed_) {
        Model_.PreviewTick();
        ShowModel();
      }
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), kFaceColour);
      return reinterpret_cast<LRESULT>(FaceBrush_);
    case kDpiChanged:
      if (window == Dialog_) {
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
      }
      break;
    case WM_CLOSE:
      // The close box writes nothing, like Cancel.
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window != Dialog_) break;
      KillTimer(window, kAnimationTimer);
      TimerRunning_ = false;
      if (!Closed_) {
        Closed_ = true;
        Model_.CleanUp();
      }
      Dialog_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TWin32ConfigWindow::HandlePicturePanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintPicturePanel(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: SetFocus(window); return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TWin32ConfigWindow::HandleSettingsPanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintSettingsPanel(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
      // The panel's controls report to the dialog.
      return HandleDialog(window, message, wParam, lParam);
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Speed_ && !Showing_) OnSliderMoved();
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), kWhite);
      return reinterpret_cast<LRESULT>(WhiteBrush_);
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int RunConfigDialog(HINSTANCE instance, const std::string& programPath) {
  TWin32MessageBox messageBox;
  TWin32Clock clock;
  TWin32TempFiles tempFiles;
  TWin32ConfigApplication application(messageBox);
  TWin32WaveOut waveOut;
  TWaveMixFactory mixerFactory(waveOut);
  const TConfigDialogSeams seams{
      messageBox, clock, tempFiles,
      [](const std::string& path) -> std::unique_ptr<ISettingsStore> { return std::make_unique<TWin32ProfileStore>(path); },
      application, mixerFactory};
  TConfigDialog model(seams, programPath);
  TWin32ConfigWindow window(instance, model, messageBox);
  return window.Run();
}

}  // namespace qx
