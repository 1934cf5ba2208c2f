#pragma once
// The saver's window on Linux, over SDL2 without OpenGL: the pixels go up
// through SDL's window surface (shared memory on a local X server). The
// session renders its frames straight into that surface where the frame
// fits inside it, and only the rows a frame changed are put on screen.
//
// Full screen: one borderless window on top of everything on each monitor;
// the session animates the one on the primary monitor, the others stay
// black or, shown on every monitor, get the same frame fitted to each, and
// input on any of them reaches the session. Windowed: one
// ordinary resizable window with a close box. Embedded: the window
// XScreenSaver (or whoever) made; its size is the screen, no window of our
// own is made, input is left to its owner and nothing about it is changed
// but its pixels.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SdlArguments.h"
#include "saver/uSaverWindow.h"

namespace qx {
class TSaverSession;
}

namespace qx::sdl {

class TSdlFrameStats;

class TSdlSaverWindow : public ISaverWindow {
 public:
  // Opens the windows of the mode (full screen: shown black at once).
  // Raises EQxError with SDL's words when it cannot.
  TSdlSaverWindow(TDisplayMode mode, std::optional<uint64_t> foreignWindow, bool showFps, TSdlFrameStats& stats);
  ~TSdlSaverWindow() override;
  TSdlSaverWindow(const TSdlSaverWindow&) = delete;
  TSdlSaverWindow& operator=(const TSdlSaverWindow&) = delete;

  // The session the input and the close box go to; set before Show.
  void Attach(TSaverSession& session) { Session_ = &session; }
  // Close has run: the loop ends.
  bool Closed() const { return Closed_; }
  // Handles what is pending; with a timeout, waits up to that long for
  // the first event.
  void HandleEvents(int timeoutMilliseconds = 0);

  TSize PrimaryScreenSize() override;
  void Place(const TRect& outer) override;
  TSize OuterSize() override;
  void EnterFullScreen() override;
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool) override {}
  void SetCaption(const std::string& caption) override;
  TBitmap FrameMemory(TSize size, int32_t x, int32_t y, bool& renewed) override;
  void DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) override;
  // SDL's update has read the pixels when it returns: on X11 it waits
  // until the server has copied them out of the shared memory.
  bool FrameTakenWhenDrawn() override { return true; }
  std::vector<TSize> OtherMonitorSizes() override;
  void DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) override;
  void ProcessMessages() override { HandleEvents(); }
  void Close() override;

 private:
  struct TOutput {
    SDL_Window* Window = nullptr;
    SDL_Rect Bounds{};       // in the desktop's coordinates
    bool NeedsClear = true;  // the surface is new or was exposed: paint it black
    SDL_Rect Scene{};        // another monitor's: where the scene was drawn last
  };

  void OpenFullScreen();
  void OpenWindowed();
  void OpenEmbedded(uint64_t windowId);
  TOutput* OutputOf(Uint32 windowId);
  void Dispatch(const SDL_Event& event);
  void PaintBlack(TOutput& output);
  void CopyRows(const TBitmap& frame, int32_t x, int32_t y, SDL_Surface& surface, const SDL_Rect& target,
                const TFrameChange& change, bool whole);
  void ClearAround(SDL_Surface& surface, const SDL_Rect& target);
  void AddChangedRects(int32_t x, int32_t y, const SDL_Rect& target, const TFrameChange& change);
  SDL_Rect PrimaryBoundsOfDesktop() const;

  TDisplayMode Mode_;
  bool ShowFps_;
  TSdlFrameStats& Stats_;
  TSaverSession* Session_ = nullptr;
  std::vector<SDL_Rect> Monitors_;  // the primary one first; none when embedded
  std::vector<TOutput> Outputs_;    // [0] is the one the scene is drawn in
  SDL_Surface* LastSurface_ = nullptr;
  SDL_Rect LastFrameRect_{};
  // The surface whose pixels were last lent to the session as frame
  // memory, and whether it was resized since.
  SDL_Surface* LentSurface_ = nullptr;
  bool SurfaceResized_ = false;
  std::vector<SDL_Rect> Rects_;
  bool Closed_ = false;
  // Full screen: the windows are placed where asked (an X server of its
  // own), not made full screen by a compositor.
  bool PlacedExactly_ = true;
};

}  // namespace qx::sdl
