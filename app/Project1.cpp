// Project1: Corvex-Exerciser V2.0. Initialises the application object,
// creates the main window and runs the message loop until it is closed.
//
//   corvex-exerciser [--record FILE] [--replay SCRIPT]
//   corvex-exerciser --help | --version
//
// --record writes the session's script to FILE as it goes; --replay opens
// the window with SCRIPT drawn. Every setting starts at the window's
// controls. --help and --version print to stdout and exit 0, with or
// without a display. A bad command line prints the usage to stderr and
// exits 2 before any window opens; a bad script is reported on stderr
// with exit status 2.
#include <QtCore/QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "script/Script.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// The exerciser is a desktop window. Without a display to open, it says so
// in one line and exits 1, instead of Qt's abort with advice about
// reinstalling. What Qt says while it starts is kept back until it has
// started, since a failure makes all of it noise.
std::vector<std::pair<QtMsgType, std::string>>* StartupMessages = nullptr;
QtMessageHandler QtHandler = nullptr;

constexpr const char* kFromDesktop = "start it from a desktop session";

void NoDisplay() {
  const char* display = Env("DISPLAY");
  if (display)
    std::fprintf(stderr, "corvex-exerciser: cannot open the display %s; %s\n", display,
                 kFromDesktop);
  else
    std::fprintf(stderr, "corvex-exerciser: needs a display (no window system to open); %s\n",
                 kFromDesktop);
  std::fflush(stderr);
  std::_Exit(1);
}

void StartupHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();  // the platform could not be opened
  if (StartupMessages)
    StartupMessages->emplace_back(type, text.toStdString());
  else if (QtHandler)
    QtHandler(type, context, text);
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "corvex-exerciser: %s\n%s", why.c_str(), UsageText().c_str());
  return 2;
}

int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLine options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Error.empty()) return Usage(options.Error);
  if (options.Help) return Print(UsageText());
  if (options.Version) return Print(VersionText());
  const std::string& record = options.Record;
  const std::string& replay = options.Replay;
  // Qt sees no argument of ours.
  char* qtArgs[] = {argv[0], nullptr};
  int qtCount = 1;

  if (!Env("DISPLAY") && !Env("WAYLAND_DISPLAY") && !Env("QT_QPA_PLATFORM")) NoDisplay();
  std::vector<std::pair<QtMsgType, std::string>> held;
  StartupMessages = &held;
  QtHandler = qInstallMessageHandler(StartupHandler);
  Application->Initialize(qtCount, qtArgs);
  StartupMessages = nullptr;
  qInstallMessageHandler(QtHandler);
  for (const auto& [type, text] : held) {
    QMessageLogContext context;
    if (QtHandler)
      QtHandler(type, context, QString::fromStdString(text));
    else
      std::fprintf(stderr, "%s\n", text.c_str());
  }
  Application->CreateForm(Form1);
  try {
    // The replayed lines are the first of the recorded script. A replay
    // cancelled in its progress box leaves the empty sheet.
    if (!replay.empty()) Form1->ReplayFile(replay);
    if (!record.empty()) Form1->Controller.Session.StartRecording(record);
  } catch (const script::EScriptError& e) {
    // The script's line too, with a caret under the column at fault.
    std::fprintf(stderr, "corvex-exerciser: %s: %s\n%s", script::Printable(replay).c_str(),
                 e.what(), e.Excerpt.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-exerciser: %s\n", script::Printable(e.what()).c_str());
    return 2;
  }
  Application->Run();
  return 0;
}
