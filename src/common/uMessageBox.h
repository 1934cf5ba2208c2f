#pragma once
// The seam through which the core shows a modal message to the user. Each
// platform supplies one; tests record what would have been shown.

#include <string>

namespace qx {

enum class TMessageIcon { Error, Warning, Information };

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows a modal box with one OK button and returns when it is dismissed.
  virtual void Show(const std::string& title, const std::string& text, TMessageIcon icon) = 0;
};

// Shows nothing: for batch work whose failures are reported another way.
class TSilentMessageBox : public IMessageBox {
 public:
  void Show(const std::string&, const std::string&, TMessageIcon) override {}
};

}  // namespace qx
