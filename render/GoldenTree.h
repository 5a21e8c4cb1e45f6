#pragma once
// The scripts of a golden tree: every NAME.cvx in a folder and in the folders
// below it, each with its expected picture NAME.png beside it.
#include <string>
#include <vector>

namespace golden {

struct TTreeEntry {
  // The script's path without ".cvx" ("corpus/lines/dashes"): the name the
  // checks print, and the stem of NAME.png and NAME.diff.png.
  std::string Name;
  // Why this entry cannot be drawn ("not a regular file (a FIFO)", a folder
  // that cannot be read, a link that leads back to a folder above it), or
  // empty for a script. Such an entry names the file or folder at fault in
  // Name, as it is on disk.
  std::string Error;
};

// The scripts under `folder`, in the byte order of their names, and the
// entries that could not be walked. Symbolic links are followed, a link
// back to a folder above it is reported instead of walked, and a folder
// reached twice is walked once. Raises EFileError when `folder` itself is
// not a folder that can be read.
std::vector<TTreeEntry> FindScripts(const std::string& folder);

}  // namespace golden
