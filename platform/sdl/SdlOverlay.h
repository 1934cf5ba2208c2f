#pragma once
// The --fps corner: a short line of text in a small built-in pixel font,
// white on a black box, drawn straight into 32-bit pixel memory.

#include <cstdint>
#include <string_view>

#include "saver/uSaverWindow.h"

namespace qx::sdl {

// The box the text takes with its top-left corner at (left, top).
TRect OverlayBox(std::string_view text, int32_t left, int32_t top);

// Draws the text's box, clipped to the width x height pixels whose rows are
// pitch bytes apart. Characters the font lacks are drawn as blanks.
void DrawOverlayText(void* pixels, int32_t pitch, int32_t width, int32_t height, std::string_view text,
                     int32_t left, int32_t top);

}  // namespace qx::sdl
