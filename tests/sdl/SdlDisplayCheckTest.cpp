// Without a display the saver says "no display" and ends, before SDL
// starts or when SDL finds no X display; a video driver chosen by the
// caller (the sound test's dummy) stands.

#include "SdlDisplayCheck.h"

#include <gtest/gtest.h>

#include "common/CaseName.h"
#include "common/uErrors.h"

namespace qx::sdl {
namespace {

using TEnv = std::optional<std::string>;

struct TDisplayCase {
  const char* Name;
  TEnv VideoDriver;
  TEnv Display;
  const char* CurrentDriver;  // after SDL_Init; nullptr: it failed
  const char* Refusal;        // nullptr: accepted
};

const TDisplayCase kCases[] = {
    {"AnXDisplay", std::nullopt, ":0", "x11", nullptr},
    {"NoDisplayAtAll", std::nullopt, std::nullopt, nullptr, "no display: DISPLAY is not set"},
    {"ADisplayThatCannotBeOpened", std::nullopt, ":77", nullptr, "no display: cannot open the X display :77"},
    {"ADisplayButAnotherDriver", std::nullopt, ":0", "offscreen", "no display: cannot open the X display :0"},
    {"TheDummyDriverChosen", "dummy", std::nullopt, "dummy", nullptr},
    {"AChosenDriverThatFails", "nosuch", std::nullopt, nullptr, "SDL_Init (SDL_VIDEODRIVER=nosuch)"},
};

class SdlDisplayCheckTest : public ::testing::TestWithParam<TDisplayCase> {};

TEST_P(SdlDisplayCheckTest, RefusesARunWithoutADisplayInItsOwnWords) {
  const TDisplayCase& c = GetParam();
  try {
    ExpectADisplay(c.VideoDriver, c.Display);
    ExpectTheX11Driver(c.VideoDriver, c.Display, c.CurrentDriver, "SDL's reason");
    EXPECT_EQ(c.Refusal, nullptr) << "accepted";
  } catch (const EQxError& error) {
    ASSERT_NE(c.Refusal, nullptr) << error.what();
    EXPECT_EQ(std::string(error.what()).rfind(c.Refusal, 0), 0u) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlDisplayCheckTest, ::testing::ValuesIn(kCases), test::CaseName);

}  // namespace
}  // namespace qx::sdl
