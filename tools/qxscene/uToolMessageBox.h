#pragma once
// The engine's message boxes as the scene tool shows them: on stderr.

#include <string>

#include "common/uMessageBox.h"

namespace qx::tool {

// Shows the engine's messages on stderr ("Error: File: ...").
class TStderrMessageBox : public IMessageBox {
 public:
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;
};

// Passes messages on with one name replaced by another: the engine names
// the scratch copy it loaded, the user needs the file they gave.
class TRenamingMessageBox : public IMessageBox {
 public:
  TRenamingMessageBox(IMessageBox& inner, std::string from, std::string to)
      : Inner_(inner), From_(std::move(from)), To_(std::move(to)) {}
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;

 private:
  IMessageBox& Inner_;
  std::string From_;
  std::string To_;
};

}  // namespace qx::tool
