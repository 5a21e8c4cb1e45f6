// Project1: Corvex-Exerciser V2.0. Initialises the application object,
// creates the main window and runs the message loop until it is closed.
//
//   corvex-exerciser [--record FILE] [--replay SCRIPT]
//
// --record writes the session's script to FILE as it goes; --replay opens
// the window with SCRIPT drawn. Every setting starts at the window's
// controls. A bad command line or script is reported on stderr with exit
// status 2.
#include <QtCore/QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"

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
  std::fprintf(stderr,
               "corvex-exerciser: %s\n"
               "usage: corvex-exerciser [--record FILE] [--replay SCRIPT]\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string record, replay;
  // Our options are taken out; the rest (Qt's own) goes to the application.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--record" || arg == "--replay") {
      if (i + 1 >= argc) return Usage(arg + " takes a file");
      (arg == "--record" ? record : replay) = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = int(rest.size());
  rest.push_back(nullptr);

  if (!Env("DISPLAY") && !Env("WAYLAND_DISPLAY") && !Env("QT_QPA_PLATFORM")) NoDisplay();
  std::vector<std::pair<QtMsgType, std::string>> held;
  StartupMessages = &held;
  QtHandler = qInstallMessageHandler(StartupHandler);
  Application->Initialize(restCount, rest.data());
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
    // The replayed lines are the first of the recorded script.
    if (!replay.empty()) Form1->ReplayFile(replay);
    if (!record.empty()) Form1->Controller.Session.StartRecording(record);
  } catch (const script::EScriptError& e) {
    std::fprintf(stderr, "corvex-exerciser: %s: %s\n", replay.c_str(), e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-exerciser: %s\n", e.what());
    return 2;
  }
  Application->Run();
  return 0;
}
