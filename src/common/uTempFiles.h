#pragma once
// The seam to the temporary directory: where the saver, the still preview
// and the dialog extract their scene, and how they check and delete what
// they extracted. Windows gives GetTempPathA; Linux a private directory of
// the user created fresh for the run; tests a directory of their own.

#include <string>
#include <vector>

namespace qx {

class ITempFiles {
 public:
  virtual ~ITempFiles() = default;
  // The directory, ending in its separator, so that a file name can simply
  // be appended ("~QXTemp.QXP").
  virtual std::string Directory() = 0;
  // Whether a regular file of that name exists (the name itself: a link is
  // none).
  virtual bool Exists(const std::string& path) = 0;
  // Deletes the file; a link is removed itself, never what it points to,
  // and a directory of that name is left alone. A missing file is not an
  // error. Raises nothing.
  virtual void Delete(const std::string& path) = 0;
};

// Readies names in the temporary directory for a fresh extraction: deletes
// whatever was left at each (by an earlier run that was killed, or put
// there by someone else), and blanks each name that still holds a file the
// system would not delete (a read-only one on Windows), so that no such
// file passes for the one extracted. Empty names stay empty.
void ClearExtractionTargets(ITempFiles& tempFiles, std::vector<std::string>& targetNames);

}  // namespace qx
