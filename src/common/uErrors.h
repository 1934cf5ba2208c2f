#pragma once
// Failures are raised as errors that carry a message text; the few places
// that catch them show or drop that text.

#include <stdexcept>
#include <string>

namespace qx {

class EQxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A count or index outside the range its array allows.
class ERangeError : public EQxError {
 public:
  ERangeError() : EQxError("Range check error") {}
  using EQxError::EQxError;
};

}  // namespace qx
