// Walking a golden tree without trusting it: a link loop, a FIFO or a
// device named NAME.cvx, a folder that cannot be read and a deep tree are
// each reported or walked without hanging. The walk keeps its own stack
// (no recursion), so the depth of the tree costs no call stack.
#include "render/GoldenTree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace golden {

namespace {

constexpr std::string_view kScriptEnd = ".cvx";

bool NamesScript(const std::string& name) {
  return name.size() > kScriptEnd.size() &&
         name.compare(name.size() - kScriptEnd.size(), kScriptEnd.size(), kScriptEnd) == 0;
}

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

using TFolderId = std::pair<dev_t, ino_t>;

// A folder being walked: its path, identity and the names left to visit.
struct TFrame {
  std::string Path;
  TFolderId Id;
  std::vector<std::string> Names;
  size_t Next = 0;
};

// The names in a folder, sorted, without "." and ".."; false with `error`
// set when it cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& error) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) {
    error = "cannot read the folder: " + FileErrorReason(errno);
    return false;
  }
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) {
    error = "cannot read the folder: " + FileErrorReason(err);
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

class TWalk {
 public:
  std::vector<TTreeEntry> Entries;

  bool Enter(const std::string& path, const struct stat& st) {
    const TFolderId id{st.st_dev, st.st_ino};
    for (const TFrame& f : FStack)
      if (f.Id == id) {
        Entries.push_back({path, "a symbolic link loop: it leads back to \"" + f.Path + "\""});
        return true;
      }
    if (!FWalked.insert(id).second) return true;  // reached before by another link
    TFrame frame{path, id, {}, 0};
    std::string error;
    if (!ListFolder(path, frame.Names, error)) {
      Entries.push_back({path, error});
      return false;
    }
    FStack.push_back(std::move(frame));
    return true;
  }

  void Run() {
    while (!FStack.empty()) {
      TFrame& top = FStack.back();
      if (top.Next == top.Names.size()) {
        FStack.pop_back();
        continue;
      }
      const std::string& name = top.Names[top.Next++];
      Visit(top.Path + "/" + name, NamesScript(name));
    }
  }

 private:
  void Visit(const std::string& path, bool script) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // A dangling link or a link loop: only a script's name matters.
      if (script) Entries.push_back({path, FileErrorReason(errno)});
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      Enter(path, st);
    } else if (script && S_ISREG(st.st_mode)) {
      Entries.push_back({path.substr(0, path.size() - kScriptEnd.size()), ""});
    } else if (script) {
      Entries.push_back({path, "not a regular file (" + KindOf(st.st_mode) + ")"});
    }
  }

  std::vector<TFrame> FStack;
  std::set<TFolderId> FWalked;
};

}  // namespace

std::vector<TTreeEntry> FindScripts(const std::string& folder) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0)
    throw EFileError("Cannot read the folder \"" + folder + "\": " + FileErrorReason(errno));
  if (!S_ISDIR(st.st_mode))
    throw EFileError("Cannot read the folder \"" + folder + "\": not a folder");
  TWalk walk;
  if (!walk.Enter(root, st))
    throw EFileError("Cannot read the folder \"" + folder + "\": " + walk.Entries.back().Error);
  walk.Run();
  return std::move(walk.Entries);
}

}  // namespace golden
