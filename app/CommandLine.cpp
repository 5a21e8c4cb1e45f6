// The exerciser's command line: its options, the usage and version texts.
#include "app/CommandLine.h"

#include "app/Unit1.h"

#ifndef CORVEX_VERSION
#error "the build passes CORVEX_VERSION"
#endif

namespace {

// The options that take a file, and where each one's file goes.
struct FileOption {
  const char* Name;
  std::string TCommandLine::*Field;
};
constexpr FileOption kFileOptions[] = {
    {"--record", &TCommandLine::Record},
    {"--replay", &TCommandLine::Replay},
};

// The result points into the static table, so it stays valid after the call; nullptr means that
// the argument names no file option.
const FileOption* FindFileOption(const std::string& arg) {
  for (const FileOption& o : kFileOptions)
    if (arg == o.Name) return &o;
  return nullptr;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine cl;
  // The first error ends the loop and is the one kept. Options read before it stay set, so a
  // caller must test Error first.
  for (size_t i = 0; i < args.size() && cl.Error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      cl.Help = true;
    } else if (arg == "--version") {
      cl.Version = true;
    } else if (const FileOption* o = FindFileOption(arg)) {
      std::string& file = cl.*(o->Field);
      // The bounds test comes before args[i + 1] is read. Refusing an empty name lets an empty
      // field mean "not given yet", which the next test relies on: "--record a --record b" fails
      // at i = 2.
      if (i + 1 >= args.size() || args[i + 1].empty())
        cl.Error = arg + " takes a file";
      else if (!file.empty())
        cl.Error = arg + " is given twice";
      else
        file = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      cl.Error = "unknown option \"" + arg + "\"";
    } else {
      // An empty argument ends here too, while a lone "-" counts as an unknown option.
      cl.Error = "unexpected argument \"" + arg + "\"";
    }
  }
  return cl;
}

std::string UsageText() {
  return "usage: corvex-exerciser [--record FILE] [--replay SCRIPT]\n"
         "       corvex-exerciser --help | --version\n"
         "\n"
         "Opens the " +
         std::string(FormCaption) +
         " window.\n"
         "\n"
         "  --record FILE    write the session's script to FILE as you draw\n"
         "  --replay SCRIPT  open the window with the session script SCRIPT drawn\n"
         "  -h, --help       print this text and exit\n"
         "  --version        print the version and exit\n";
}

// CORVEX_VERSION must be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText() { return std::string(FormCaption) + "\nCorvex " CORVEX_VERSION "\n"; }
