#include "uToolMessageBox.h"

#include <cstdio>

namespace qx::tool {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void TStderrMessageBox::Show(const std::string& title, const std::string& text, TMessageIcon) {
  std::string shown = text;
  ReplaceAll(shown, "\r\n", ": ");
  std::fprintf(stderr, "%s: %s\n", title.c_str(), shown.c_str());
}

void TRenamingMessageBox::Show(const std::string& title, const std::string& text, TMessageIcon icon) {
  std::string renamed = text;
  ReplaceAll(renamed, From_, To_);
  Inner_.Show(title, renamed, icon);
}

}  // namespace qx::tool
