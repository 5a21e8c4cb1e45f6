#pragma once
// corvex-render (or another program) run as a process with no display of
// any kind, its standard output and error caught in files of a scratch
// folder.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline Outcome RunProgram(const ScratchFolder& folder, const std::string& program,
                          const std::vector<std::string>& args) {
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote(folder.File("stdout")) + " 2>" + Quote(folder.File("stderr"));
  const int rc = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = ScratchFolder::Read(folder.File("stdout"));
  o.err = ScratchFolder::Read(folder.File("stderr"));
  return o;
}
