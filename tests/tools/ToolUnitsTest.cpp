// Pieces of qxscene called directly: the terminal-safe text, the scratch
// directory, the description reader from text.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/uErrors.h"
#include "uPrintableText.h"
#include "uScratchDir.h"
#include "uSceneDescription.h"

namespace qx::tool {
namespace {

TEST(PrintableText, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Shown;
  };
  const TCase cases[] = {
      {"plain", "Quellmoor Lake", "Quellmoor Lake"},
      {"tab kept", "a\tb", "a\tb"},
      {"colour and clear screen", "\x1b[31mred\x1b[2J", "\\x1b[31mred\\x1b[2J"},
      {"window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"carriage return and delete", "a\rb\x7f", "a\\x0db\\x7f"},
      {"accents", "Z\xc3\xbcrich \xe2\x80\x93 \xf0\x9f\x8c\x8a", "Z\xc3\xbcrich \xe2\x80\x93 \xf0\x9f\x8c\x8a"},
      {"C1 control as UTF-8", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
      {"C1 control as a lone byte", "a\x9b" "31m", "a\\x9b31m"},
      {"cut sequence", "ab\xe2\x80", "ab\\xe2\\x80"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PrintableText(c.Text), c.Shown);
  }
}

// mkdtemp makes the directory private in the same step, whatever the umask.
TEST(ScratchDir, IsPrivateFromTheStartAndGoesWithItsContents) {
  const mode_t previous = umask(0);
  std::filesystem::path path;
  {
    const TScratchDir scratch;
    umask(previous);
    path = scratch.Path();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(path.parent_path(), std::filesystem::temp_directory_path());
    std::filesystem::create_directory(scratch.File("inner"));
    { std::ofstream(scratch.File("inner/file")) << "x"; }
  }
  umask(previous);
  EXPECT_FALSE(std::filesystem::exists(path));
}

std::string Repeat(const std::string& part, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

std::string DescriptionError(const std::string& text) {
  try {
    ParseSceneDescription(text, ".", "d.json");
  } catch (const EQxError& error) {
    return error.what();
  }
  return "no error";
}

// Strict reading from text, as a fuzzer calls it: deep nesting and
// duplicate keys are errors, and no message quotes a large value.
TEST(SceneDescriptionText, DeepDuplicateAndLargeValuesFailWithShortMessages) {
  const std::string base = R"("Picture": "p.png", "Mask": "m.png")";
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Expected;
  };
  const TCase cases[] = {
      {"deep list", "{" + base + ", \"Title\": " + std::string(60000, '[') + std::string(60000, ']') + "}",
       "d.json: values are nested deeper than 32 levels"},
      {"deep object", "{\"Weather\": " + Repeat("{\"a\": ", 40000) + "1" + Repeat("}", 40001),
       "values are nested deeper than 32 levels"},
      {"duplicate at the top", "{" + base + R"(, "Title": "a", "Title": "b"})",
       "d.json: the field \"Title\" is given twice in the top level"},
      {"duplicate in a wave", "{" + base + R"(, "Waves": [{"Amplitude": 1}, {"Amplitude": 1, "Amplitude": 2}]})",
       "the field \"Amplitude\" is given twice in an element of \"Waves\""},
      {"duplicate in weather", "{" + base + R"(, "Weather": {"Kind": 1, "Kind": 2}})",
       "the field \"Kind\" is given twice in \"Weather\""},
      {"large list as a title", "{" + base + ", \"Title\": [" + Repeat("1,", 100000) + "1]}",
       "Title: a list of 100001 values is not a text"},
      {"long text as a number", "{" + base + ", \"JpegQuality\": \"" + std::string(100000, 'q') + "\"}",
       "JpegQuality: \"" + std::string(57, 'q') + "\"... is not a whole number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string error = DescriptionError(c.Text);
    EXPECT_NE(error.find(c.Expected), std::string::npos) << error.substr(0, 300);
    EXPECT_LT(error.size(), 300u);
  }
  // The same keys in different objects are no duplicates.
  EXPECT_EQ(DescriptionError("{" + base + R"(, "Waves": [{"Amplitude": 1}, {"Amplitude": 2}]})"), "no error");
}

}  // namespace
}  // namespace qx::tool
