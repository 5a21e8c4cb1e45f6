// The exerciser's command line: what each form of it asks for, and why a
// bad one is refused. (The real program's exit codes and streams are
// checked by the end-to-end test, without a display.)
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

struct Case {
  std::vector<std::string> args;
  std::string record, replay;
  bool help, version;
  std::string error;  // empty: accepted
};

TEST(CommandLine, TakesEachOptionAndRefusesWhatItDoesNotKnowWithAReason) {
  const Case cases[] = {
      {{}, "", "", false, false, ""},
      {{"--record", "a.cvx"}, "a.cvx", "", false, false, ""},
      {{"--replay", "b.cvx", "--record", "a.cvx"}, "a.cvx", "b.cvx", false, false, ""},
      // A file name that looks like an option is still the option's file.
      {{"--record", "--help"}, "--help", "", false, false, ""},
      {{"--help"}, "", "", true, false, ""},
      {{"-h"}, "", "", true, false, ""},
      {{"--version"}, "", "", false, true, ""},
      {{"--bogus"}, "", "", false, false, "unknown option \"--bogus\""},
      {{"--recrod", "x.cvx"}, "", "", false, false, "unknown option \"--recrod\""},
      {{"-platform", "xcb"}, "", "", false, false, "unknown option \"-platform\""},
      {{"x.cvx"}, "", "", false, false, "unexpected argument \"x.cvx\""},
      {{"--record"}, "", "", false, false, "--record takes a file"},
      {{"--replay", ""}, "", "", false, false, "--replay takes a file"},
      {{"--record", "a", "--record", "b"}, "a", "", false, false, "--record is given twice"},
      // The first fault is the one reported, even after --help.
      {{"--help", "--bogus"}, "", "", true, false, "unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += " [" + a + "]";
    const TCommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.Error, c.error) << joined;
    if (!c.error.empty()) continue;
    EXPECT_EQ(got.Record, c.record) << joined;
    EXPECT_EQ(got.Replay, c.replay) << joined;
    EXPECT_EQ(got.Help, c.help) << joined;
    EXPECT_EQ(got.Version, c.version) << joined;
  }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndTheVersionTheWindowAndTheBuild) {
  const std::string usage = UsageText();
  for (const char* option : {"--record FILE", "--replay SCRIPT", "-h", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_EQ(usage.back(), '\n');
  const std::string version = VersionText();
  EXPECT_EQ(version.rfind("Corvex-Exerciser V2.0\nCorvex ", 0), 0u) << version;
  EXPECT_EQ(version.back(), '\n');
}

}  // namespace
