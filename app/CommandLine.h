#pragma once
// The exerciser's command line:
//
//   corvex-exerciser [--record FILE] [--replay SCRIPT]
//   corvex-exerciser --help | -h | --version
//
// Parsed before anything of Qt starts, so that --help, --version and a bad
// command line need no display.
#include <string>
#include <vector>

struct TCommandLine {
  std::string Record;  // --record FILE: the session's script goes to FILE as it grows
  std::string Replay;  // --replay SCRIPT: the window opens with SCRIPT drawn
  bool Help = false;
  bool Version = false;
  std::string Error;  // why the command line cannot be used; empty when it can
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args);  // without argv[0]

// The usage text, naming every option; ends with a line end.
std::string UsageText();
// "Corvex-Exerciser V2.0" and the build's version, one line each.
std::string VersionText();
