// XScreenSaver's description of the saver's settings (quellmoor.xml) says
// what the settings table says: each boolean's default (a box ticked by
// default passes its "--no-" option when unticked, one unticked by default
// passes its option when ticked), and the speed slider's range and default
// as positions of the speed table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "config/uSettings.h"
#include "config/uSettingsOptions.h"
#include "scene/uSceneRecords.h"

namespace qx {
namespace {

std::string ReadDescription() {
  std::ifstream in(test::SourceDir() / "platform/sdl/quellmoor.xml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of the attribute in the element's text, or "" when absent.
std::string Attribute(const std::string& element, const std::string& name) {
  std::smatch match;
  if (std::regex_search(element, match, std::regex("\\s" + name + "=\"([^\"]*)\""))) return match[1];
  return "";
}

// The description without its comments: an element inside <!-- --> is no
// element, so it must not count as one.
std::string WithoutComments(const std::string& xml) {
  std::string kept;
  size_t from = 0;
  for (size_t open; (open = xml.find("<!--", from)) != std::string::npos;) {
    kept.append(xml, from, open - from);
    const size_t close = xml.find("-->", open + 4);
    if (close == std::string::npos) return kept;  // an unclosed comment runs to the end
    from = close + 3;
  }
  return kept.append(xml, from);
}

// Every element of that tag outside comments, as its text from "<tag" to its end.
std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> elements;
  const std::string text = WithoutComments(xml);
  const std::regex pattern("<" + tag + "\\s[^>]*>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    elements.push_back(it->str());
  }
  return elements;
}

int SpeedPosition(int32_t percent) {
  const auto found = std::find(SpeedTable.begin(), SpeedTable.end(), percent);
  return found == SpeedTable.end() ? -1 : static_cast<int>(found - SpeedTable.begin());
}

// What the description says otherwise than the table, one line each.
std::vector<std::string> Mismatches(const std::string& xml) {
  std::vector<std::string> mismatches;
  for (const TSettingInfo& info : SettingsTable()) {
    const std::string name = SettingOptionName(info);
    if (info.Kind == TSettingKind::Boolean) {
      const std::string expected = info.Default ? "arg-unset=\"--no-" + name + "\"" : "arg-set=\"--" + name + "\"";
      const std::string other = info.Default ? "arg-set=\"--" + name + "\"" : "arg-unset=\"--no-" + name + "\"";
      const auto elements = Elements(xml, "boolean");
      const auto has = [&](const std::string& text) {
        return std::any_of(elements.begin(), elements.end(),
                           [&](const std::string& element) { return element.find(text) != std::string::npos; });
      };
      if (has(other)) {
        mismatches.push_back(name + ": the box's default is " + (info.Default ? "off" : "on") + ", the table's " +
                             (info.Default ? "on" : "off"));
      } else if (!has(expected)) {
        mismatches.push_back(name + ": no box with " + expected);
      }
      continue;
    }
    // The speed: a slider over the positions of the speed table.
    const auto sliders = Elements(xml, "number");
    const auto slider = std::find_if(sliders.begin(), sliders.end(), [&](const std::string& element) {
      return Attribute(element, "arg") == "--" + name + "-index %";
    });
    if (slider == sliders.end()) {
      mismatches.push_back(name + ": no slider with arg=\"--" + name + "-index %\"");
      continue;
    }
    const std::string low = Attribute(*slider, "low");
    const std::string high = Attribute(*slider, "high");
    const std::string defaultPosition = Attribute(*slider, "default");
    if (low != "0" || high != std::to_string(SpeedTable.size() - 1)) {
      mismatches.push_back(name + ": the slider runs from " + low + " to " + high + ", the speed table from 0 to " +
                           std::to_string(SpeedTable.size() - 1));
    }
    if (defaultPosition != std::to_string(SpeedPosition(info.Default))) {
      mismatches.push_back(name + ": the slider's default is position " + defaultPosition + ", the table's " +
                           std::to_string(info.Default) + " % is position " +
                           std::to_string(SpeedPosition(info.Default)));
    }
    if (info.Minimum != SpeedTable.front() || info.Maximum != SpeedTable.back()) {
      mismatches.push_back(name + ": the table's range " + std::to_string(info.Minimum) + " to " +
                           std::to_string(info.Maximum) + " is not the slider's " + std::to_string(SpeedTable.front()) +
                           " to " + std::to_string(SpeedTable.back()));
    }
  }
  return mismatches;
}

TEST(SettingsDescription, SaysWhatTheSettingsTableSays) {
  const std::string xml = ReadDescription();
  ASSERT_FALSE(xml.empty()) << "platform/sdl/quellmoor.xml is missing";
  EXPECT_EQ(Mismatches(xml), std::vector<std::string>{});
}

TEST(SettingsDescription, ADefaultOrRangeThatDiffersIsNamed) {
  const std::string xml = ReadDescription();
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string copy = xml;
    const size_t at = copy.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) copy.replace(at, from.size(), to);
    return Mismatches(copy);
  };
  const struct {
    const char* Name;
    std::string From;
    std::string To;
    std::string Mismatch;
  } cases[] = {
      {"a box whose default flipped", "arg-unset=\"--no-sound\"", "arg-set=\"--sound\"",
       "sound: the box's default is off, the table's on"},
      {"a box that is gone", "arg-set=\"--proportional\"", "arg-set=\"--square\"",
       "proportional: no box with arg-set=\"--proportional\""},
      {"a slider's default", "default=\"10\"", "default=\"9\"",
       "speed: the slider's default is position 9, the table's 100 % is position 10"},
      {"a slider's range", "high=\"20\"", "high=\"19\"",
       "speed: the slider runs from 0 to 19, the speed table from 0 to 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(changed(c.From, c.To), std::vector<std::string>{c.Mismatch});
  }
}

TEST(SettingsDescription, AnElementInsideACommentDoesNotCount) {
  const std::string xml = ReadDescription();
  // The description with the element that starts with `start` put inside a comment.
  const auto commentedOut = [&](const std::string& start) {
    std::string copy = xml;
    const size_t begin = copy.find(start);
    const size_t end = copy.find("/>", begin);
    EXPECT_NE(end, std::string::npos) << start;
    if (end == std::string::npos) return copy;
    copy.insert(end + 2, " -->");
    copy.insert(begin, "<!-- ");
    return copy;
  };
  const struct {
    const char* Start;
    std::string Mismatch;
  } cases[] = {
      {"<boolean id=\"sound\"", "sound: no box with arg-unset=\"--no-sound\""},
      {"<number id=\"speed\"", "speed: no slider with arg=\"--speed-index %\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    EXPECT_EQ(Mismatches(commentedOut(c.Start)), std::vector<std::string>{c.Mismatch});
  }
}

}  // namespace
}  // namespace qx
