#pragma once
// The window procedure that ties a window to the C++ object it was created
// for: the object comes in CreateWindowEx's last argument, is kept in the
// window's user data from WM_NCCREATE on and gets every message after that.
// Messages before it (and after the handler clears the user data) go to
// DefWindowProcA.

#include <windows.h>

namespace qx {

template <class TOwner, LRESULT (TOwner::*Handler)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* owner = reinterpret_cast<TOwner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!owner) return DefWindowProcA(window, message, wParam, lParam);
  return (owner->*Handler)(window, message, wParam, lParam);
}

}  // namespace qx
