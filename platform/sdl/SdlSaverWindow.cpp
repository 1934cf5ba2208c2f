// The saver window over SDL2.
// Implements: ISaverWindow for full screen on every monitor (the scene on
// the primary one, black elsewhere), an ordinary window, and a foreign X
// window (XScreenSaver); input and the close box handed to the session;
// frames rendered straight into the window surface (or copied into it
// when they do not fit or the --fps corner is drawn over them) and only
// their changed rows put on screen after the first time; the --fps corner.
// Leaves out: every rule of the saver (placement, pacing, the mouse rule,
// when to close): the session decides, this file only carries it out.

#include "SdlSaverWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SdlFrameStats.h"
#include "SdlOverlay.h"
#include "SdlXDisplay.h"
#include "common/uErrors.h"
#include "saver/uSaverSession.h"
#include "startup/uStartupDecision.h"

namespace qx::sdl {

namespace {

[[noreturn]] void ThrowSdlError(const std::string& call) { throw EQxError(call + ": " + SDL_GetError()); }

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The part of a frame rectangle inside target, in client coordinates, for
// a frame whose top-left corner sits at (x, y); empty when none is.
SDL_Rect ClientPart(const TFrameRect& rect, int32_t x, int32_t y, const SDL_Rect& target) {
  const int32_t left = std::max(rect.Left + x, target.x);
  const int32_t top = std::max(rect.Top + y, target.y);
  const int32_t right = std::min(rect.Right + x, target.x + target.w);
  const int32_t bottom = std::min(rect.Bottom + y, target.y + target.h);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// Pixel formats whose words are laid out like the scene bitmap's: blue in
// the low byte, then green, then red.
bool MatchesScenePixels(const SDL_Surface& surface) {
  const Uint32 format = surface.format->format;
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The monitors, the primary one first: on X as RandR lists them (logical
// monitors too), elsewhere SDL's displays.
std::vector<SDL_Rect> ListMonitors() {
  std::vector<SDL_Rect> monitors;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string(driver) == "x11") {
    for (const TRect& m : MonitorsOfDisplay()) monitors.push_back({m.Left, m.Top, m.Width, m.Height});
  }
  if (!monitors.empty()) return monitors;
  const int displays = SDL_GetNumVideoDisplays();
  if (displays < 1) ThrowSdlError("SDL_GetNumVideoDisplays");
  for (int display = 0; display < displays; ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) ThrowSdlError("SDL_GetDisplayBounds");
    monitors.push_back(bounds);
  }
  return monitors;
}

}  // namespace

TSdlSaverWindow::TSdlSaverWindow(TDisplayMode mode, std::optional<uint64_t> foreignWindow, bool showFps,
                                 TSdlFrameStats& stats)
    : Mode_(mode), ShowFps_(showFps), Stats_(stats) {
  if (mode != TDisplayMode::Embedded) Monitors_ = ListMonitors();
  switch (mode) {
    case TDisplayMode::FullScreen:
      OpenFullScreen();
      break;
    case TDisplayMode::Windowed:
      OpenWindowed();
      break;
    case TDisplayMode::Embedded:
      if (!foreignWindow) throw EQxError("No window to draw into");
      OpenEmbedded(*foreignWindow);
      break;
  }
}

TSdlSaverWindow::~TSdlSaverWindow() { Close(); }

void TSdlSaverWindow::OpenFullScreen() {
  // On an X server a borderless window on top is placed exactly; a
  // Wayland compositor (XWayland's window manager too) places no window
  // where its client asks, but shows a full-screen one over its panels on
  // the display it is made on.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  PlacedExactly_ = driver && std::string(driver) == "x11" && !(wayland && *wayland);
  const Uint32 placement = PlacedExactly_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  for (const SDL_Rect& monitor : Monitors_) {
    TOutput output;
    output.Bounds = monitor;
    output.Window = SDL_CreateWindow(std::string(kApplicationTitle).c_str(), monitor.x, monitor.y, monitor.w,
                                     monitor.h,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP |
                                         placement);
    if (!output.Window) ThrowSdlError("SDL_CreateWindow");
    Outputs_.push_back(output);
    PaintBlack(Outputs_.back());
  }
}

void TSdlSaverWindow::OpenWindowed() {
  TOutput output;
  output.Bounds = PrimaryBoundsOfDesktop();
  // Shown once the session has placed it at the picture's size.
  output.Window = SDL_CreateWindow(std::string(kApplicationTitle).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!output.Window) ThrowSdlError("SDL_CreateWindow");
  Outputs_.push_back(output);
}

void TSdlSaverWindow::OpenEmbedded(uint64_t windowId) {
  TOutput output;
  output.Window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(windowId)));
  if (!output.Window) ThrowSdlError("SDL_CreateWindowFrom");
  SDL_GetWindowSize(output.Window, &output.Bounds.w, &output.Bounds.h);
  Outputs_.push_back(output);
  PaintBlack(Outputs_.back());
}

SDL_Rect TSdlSaverWindow::PrimaryBoundsOfDesktop() const { return Monitors_.front(); }

TSdlSaverWindow::TOutput* TSdlSaverWindow::OutputOf(Uint32 windowId) {
  for (TOutput& output : Outputs_) {
    if (SDL_GetWindowID(output.Window) == windowId) return &output;
  }
  return nullptr;
}

void TSdlSaverWindow::PaintBlack(TOutput& output) {
  SDL_Surface* surface = SDL_GetWindowSurface(output.Window);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(output.Window);
  output.NeedsClear = false;
}

void TSdlSaverWindow::HandleEvents(int timeoutMilliseconds) {
  SDL_Event event;
  if (timeoutMilliseconds > 0) {
    if (!SDL_WaitEventTimeout(&event, timeoutMilliseconds)) return;
    Dispatch(event);
  }
  while (!Closed_ && SDL_PollEvent(&event)) Dispatch(event);
}

void TSdlSaverWindow::Dispatch(const SDL_Event& event) {
  if (!Session_ || Closed_) return;
  const bool takesInput = Mode_ != TDisplayMode::Embedded;
  switch (event.type) {
    case SDL_QUIT:
      Session_->RequestClose();
      break;
    case SDL_WINDOWEVENT: {
      TOutput* output = OutputOf(event.window.windowID);
      if (!output) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Session_->RequestClose();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The scene's window is repainted whole with its next frame;
          // the others are black and are repainted now.
          if (output == &Outputs_.front()) {
            output->NeedsClear = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SurfaceResized_ = true;
          } else {
            PaintBlack(*output);
          }
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYDOWN:
      if (takesInput) Session_->KeyPressed();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (takesInput) Session_->ButtonPressed();
      break;
    case SDL_MOUSEMOTION:
      if (takesInput) {
        // In the scene window's client coordinates, whichever monitor the
        // pointer is on.
        const TOutput* output = OutputOf(event.motion.windowID);
        if (!output) break;
        const SDL_Rect& scene = Outputs_.front().Bounds;
        Session_->MouseMoved(output->Bounds.x + event.motion.x - scene.x, output->Bounds.y + event.motion.y - scene.y);
      }
      break;
    default:
      break;
  }
}

TSize TSdlSaverWindow::PrimaryScreenSize() {
  if (Mode_ == TDisplayMode::Embedded) {
    int width = 0, height = 0;
    SDL_GetWindowSize(Outputs_.front().Window, &width, &height);
    return {width, height};
  }
  const SDL_Rect bounds = PrimaryBoundsOfDesktop();
  return {bounds.w, bounds.h};
}

void TSdlSaverWindow::Place(const TRect& outer) {
  if (Mode_ == TDisplayMode::Embedded || Outputs_.empty()) return;
  const SDL_Rect primary = PrimaryBoundsOfDesktop();
  TOutput& output = Outputs_.front();
  const SDL_Rect wanted{primary.x + outer.Left, primary.y + outer.Top, std::max(outer.Width, 1),
                        std::max(outer.Height, 1)};
  if (!SameRect(wanted, output.Bounds) || Mode_ == TDisplayMode::Windowed) {
    SDL_SetWindowSize(output.Window, wanted.w, wanted.h);
    SDL_SetWindowPosition(output.Window, wanted.x, wanted.y);
    output.Bounds = wanted;
    output.NeedsClear = true;
  }
  if (Mode_ == TDisplayMode::Windowed) SDL_ShowWindow(output.Window);
}

TSize TSdlSaverWindow::OuterSize() {
  int width = 0, height = 0;
  if (!Outputs_.empty()) SDL_GetWindowSize(Outputs_.front().Window, &width, &height);
  return {width, height};
}

void TSdlSaverWindow::EnterFullScreen() {
  if (Mode_ != TDisplayMode::FullScreen) return;
  for (TOutput& output : Outputs_) {
    // Asked again of the window manager now that the window is mapped:
    // XWayland's may map it before it reads the state it was made with.
    if (!PlacedExactly_) {
      SDL_SetWindowFullscreen(output.Window, 0);
      SDL_SetWindowFullscreen(output.Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_SetWindowAlwaysOnTop(output.Window, SDL_TRUE);
    SDL_RaiseWindow(output.Window);
  }
  // Keys go to the scene's window.
  SDL_RaiseWindow(Outputs_.front().Window);
  SDL_SetWindowInputFocus(Outputs_.front().Window);
}

std::vector<TSize> TSdlSaverWindow::OtherMonitorSizes() {
  std::vector<TSize> sizes;
  if (Mode_ != TDisplayMode::FullScreen) return sizes;
  for (size_t i = 1; i < Outputs_.size(); ++i) {
    int width = 0, height = 0;
    SDL_GetWindowSize(Outputs_[i].Window, &width, &height);
    sizes.push_back({width, height});
  }
  return sizes;
}

// The frame is blitted whole (SDL converts its pixels to the window's and
// clips it); the black around it is painted again only when the scene
// moved or the window was exposed.
void TSdlSaverWindow::DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) {
  if (Mode_ != TDisplayMode::FullScreen || monitor + 1 >= Outputs_.size() || frame.Empty()) return;
  TOutput& output = Outputs_[monitor + 1];
  SDL_Surface* surface = SDL_GetWindowSurface(output.Window);
  if (!surface) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<TPixel*>(frame.Data()), frame.Width(), frame.Height(), 32,
      frame.Pitch() * static_cast<int>(sizeof(TPixel)), SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_Rect target{x, y, frame.Width(), frame.Height()};
  if (output.NeedsClear || !SameRect(target, output.Scene)) {
    SDL_FillRect(surface, nullptr, 0);
    output.NeedsClear = false;
    output.Scene = target;
  }
  SDL_BlitSurface(source, nullptr, surface, &target);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(output.Window);
}

void TSdlSaverWindow::ShowCursor(bool show) {
  if (Mode_ == TDisplayMode::Embedded) return;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlSaverWindow::SetCaption(const std::string& caption) {
  if (Mode_ == TDisplayMode::Embedded || Outputs_.empty()) return;
  // A scene without a title keeps the program's name on its window.
  const std::string title = caption.empty() ? std::string(kApplicationTitle) : caption;
  SDL_SetWindowTitle(Outputs_.front().Window, title.c_str());
}

TBitmap TSdlSaverWindow::FrameMemory(TSize size, int32_t x, int32_t y, bool& renewed) {
  renewed = false;
  // The --fps corner is drawn over the frame, which must then stay apart.
  if (Outputs_.empty() || ShowFps_) return {};
  SDL_Surface* surface = SDL_GetWindowSurface(Outputs_.front().Window);
  if (!surface || !MatchesScenePixels(*surface) || SDL_MUSTLOCK(surface) || surface->pitch % 4 != 0) return {};
  if (x < 0 || y < 0 || size.Width > surface->w - x || size.Height > surface->h - y) return {};
  renewed = surface != LentSurface_ || SurfaceResized_;
  SurfaceResized_ = false;
  LentSurface_ = surface;
  auto* first = reinterpret_cast<TPixel*>(static_cast<uint8_t*>(surface->pixels) +
                                          static_cast<ptrdiff_t>(y) * surface->pitch) + x;
  return TBitmap::View(first, size.Width, size.Height, surface->pitch / 4);
}

void TSdlSaverWindow::DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) {
  if (Outputs_.empty()) return;
  TOutput& output = Outputs_.front();
  SDL_Surface* surface = SDL_GetWindowSurface(output.Window);
  if (!surface) ThrowSdlError("SDL_GetWindowSurface");
  if (surface != LastSurface_) {
    LastSurface_ = surface;
    output.NeedsClear = true;
  }
  // The part of the frame inside the client area.
  const int32_t left = std::max(x, 0), top = std::max(y, 0);
  const int32_t right = std::min(x + frame.Width(), surface->w), bottom = std::min(y + frame.Height(), surface->h);
  const SDL_Rect target{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  if (!SameRect(target, LastFrameRect_)) {
    LastFrameRect_ = target;
    output.NeedsClear = true;
  }
  const bool lent = change.InPlace;
  // Memory lent from a surface that has since been resized is gone: that
  // frame is not read, the next one is rendered into the new surface.
  const bool lentMemoryGone = lent && (surface != LentSurface_ || SurfaceResized_);
  const bool whole = output.NeedsClear || change.Whole || lentMemoryGone;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) ThrowSdlError("SDL_LockSurface");
  if (lentMemoryGone) {
    SDL_FillRect(surface, nullptr, 0);
  } else if (lent) {
    if (output.NeedsClear) ClearAround(*surface, target);
  } else {
    if (output.NeedsClear) SDL_FillRect(surface, nullptr, 0);
    CopyRows(frame, x, y, *surface, target, change, whole);
  }
  Rects_.clear();
  if (!whole) AddChangedRects(x, y, target, change);
  if (ShowFps_ && surface->format->BytesPerPixel == 4 && !Stats_.OverlayText().empty()) {
    const std::string& text = Stats_.OverlayText();
    DrawOverlayText(surface->pixels, surface->pitch, surface->w, surface->h, text, 8, 8);
    const TRect box = OverlayBox(text, 8, 8);
    Rects_.push_back({box.Left, box.Top, std::min(box.Width, surface->w - box.Left),
                      std::min(box.Height, surface->h - box.Top)});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  output.NeedsClear = false;
  if (whole) {
    if (SDL_UpdateWindowSurface(output.Window) != 0) ThrowSdlError("SDL_UpdateWindowSurface");
  } else if (!Rects_.empty() &&
             SDL_UpdateWindowSurfaceRects(output.Window, Rects_.data(), static_cast<int>(Rects_.size())) != 0) {
    ThrowSdlError("SDL_UpdateWindowSurfaceRects");
  }
  Stats_.FramePresented(surface->w, surface->h);
}

// Copies the visible part of the frame into the surface: all of it, or
// only the changed rectangles.
void TSdlSaverWindow::CopyRows(const TBitmap& frame, int32_t x, int32_t y, SDL_Surface& surface,
                               const SDL_Rect& target, const TFrameChange& change, bool whole) {
  if (target.w <= 0 || target.h <= 0) return;
  const int sourcePitch = frame.Pitch() * static_cast<int>(sizeof(TPixel));
  const bool samePixels = MatchesScenePixels(surface);
  auto copy = [&](const SDL_Rect& part) {  // client coordinates, inside target
    if (part.w <= 0 || part.h <= 0) return;
    const TPixel* source = frame.Row(part.y - y) + (part.x - x);
    auto* destination = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(part.y) * surface.pitch +
                        static_cast<ptrdiff_t>(part.x) * surface.format->BytesPerPixel;
    if (samePixels) {
      const size_t rowBytes = static_cast<size_t>(part.w) * sizeof(TPixel);
      for (int32_t row = 0; row < part.h; ++row) {
        std::memcpy(destination + static_cast<ptrdiff_t>(row) * surface.pitch,
                    reinterpret_cast<const uint8_t*>(source) + static_cast<ptrdiff_t>(row) * sourcePitch, rowBytes);
      }
    } else {
      SDL_ConvertPixels(part.w, part.h, SDL_PIXELFORMAT_RGB888, source, sourcePitch, surface.format->format,
                        destination, surface.pitch);
    }
  };
  if (whole) {
    copy(target);
    return;
  }
  for (const TFrameRect& rect : change.Rects) copy(ClientPart(rect, x, y, target));
}

// Black around a frame that sits in the surface's own memory.
void TSdlSaverWindow::ClearAround(SDL_Surface& surface, const SDL_Rect& target) {
  const SDL_Rect around[4] = {
      {0, 0, surface.w, target.y},
      {0, target.y + target.h, surface.w, surface.h - target.y - target.h},
      {0, target.y, target.x, target.h},
      {target.x + target.w, target.y, surface.w - target.x - target.w, target.h},
  };
  for (const SDL_Rect& rect : around) {
    if (rect.w > 0 && rect.h > 0) SDL_FillRect(&surface, &rect, 0);
  }
}

void TSdlSaverWindow::AddChangedRects(int32_t x, int32_t y, const SDL_Rect& target, const TFrameChange& change) {
  for (const TFrameRect& rect : change.Rects) {
    const SDL_Rect part = ClientPart(rect, x, y, target);
    if (part.w > 0 && part.h > 0) Rects_.push_back(part);
  }
}

void TSdlSaverWindow::Close() {
  if (Closed_) return;
  Closed_ = true;
  // A foreign window is only let go of, never destroyed.
  for (TOutput& output : Outputs_) SDL_DestroyWindow(output.Window);
  Outputs_.clear();
  LastSurface_ = nullptr;
  LentSurface_ = nullptr;
}

}  // namespace qx::sdl
