#pragma once
// The seam to the temporary directory: where the saver, the still preview
// and the dialog extract their scene, and how they check and delete what
// they extracted. Windows gives GetTempPathA; Linux a private directory of
// the user created fresh for the run; tests a directory of their own.

#include <string>

namespace qx {

class ITempFiles {
 public:
  virtual ~ITempFiles() = default;
  // The directory, ending in its separator, so that a file name can simply
  // be appended ("~QXTemp.QXP").
  virtual std::string Directory() = 0;
  // Whether a regular file of that name exists.
  virtual bool Exists(const std::string& path) = 0;
  // Deletes the file; a missing file is not an error. Raises nothing.
  virtual void Delete(const std::string& path) = 0;
};

}  // namespace qx
