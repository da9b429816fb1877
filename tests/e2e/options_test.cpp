// The command line, run by the real binary with no display and no terminal:
// each option does what its variable does and wins over it, a wrong command
// line starts nothing, and --help and --version touch nothing.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_installer.h"

namespace {

namespace fs = std::filesystem;
using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;

using Env = std::map<std::string, std::string>;
using Args = std::vector<std::string>;

const char kInstall[] = "102 ok\n105 ok\n132 ok\n106 ok\n";
const char kZelenvOf[] = "Lumivard/zelenv";

// A sandbox with two answer files, two drive directories, a batch that notes
// its arguments, and an environment without display or host variables.
struct Box {
  InstallerSandbox sandbox;
  Box() {
    sandbox.WriteRecordingBatch(0);
    sandbox.WriteFile("install.txt", kInstall);
    sandbox.WriteFile("cancel.txt", "102 cancel\n130 ok\n");
    fs::create_directory(sandbox.Path("other"));
  }
  std::string Path(const std::string& relative) const { return sandbox.Path(relative); }
  InstallerRun Run(const Args& args, const Env& variables) {
    Env env = {{"LC_ALL", "ja_JP.UTF-8"}, {"HOME", sandbox.Root()}};
    for (const auto& [name, value] : variables) env[name] = value;
    return sandbox.RunRaw(args, env);
  }
  // Every variable of the run set, so that anything started would show.
  InstallerRun RunWithEveryVariable(const Args& args, const std::string& ui) {
    return Run(args, {{"LVRD_UI", ui},
                      {"LVRD_ANSWERS", Path("install.txt")},
                      {"LVRD_TRANSCRIPT", Path("transcript.jsonl")},
                      {"LVRD_RECORD", Path("record.txt")},
                      {"LVRD_DRIVE_C", sandbox.DriveC()}});
  }
  // What the sandbox holds but the run's captured output.
  std::set<std::string> ListingLessOutput() const {
    std::set<std::string> names = Listing();
    names.erase("stdout.txt");
    names.erase("stderr.txt");
    return names;
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.Root()))
      names.insert(fs::relative(entry.path(), sandbox.Root()).string());
    return names;
  }
};

std::string Member(const std::string& record, const std::string& name) {
  size_t at = record.find("\"" + name + "\":");
  if (at == std::string::npos) return "<none>";
  at += name.size() + 3;
  size_t end = record[at] == '[' ? record.find(']', at) + 1 : record.find_first_of(",}", at);
  return record.substr(at, end - at);
}

TEST(Options, EachOptionAloneAndOverItsVariable) {
  struct Row {
    const char* what;
    // Relative names are made absolute in the sandbox where they start with '@'.
    Args args;
    Env variables;
    int status;
    const char* host;     // in the start record
    const char* zelenv;   // where the install landed ("" none)
    const char* batch_args;
  };
  const Row rows[] = {
      {"--ui alone (LVRD_ANSWERS alone would pick answers)",
       {"--ui=console"}, {{"LVRD_ANSWERS", "@install.txt"}}, 1, "console", "", ""},
      {"--ui over LVRD_UI", {"--ui", "answers"}, {{"LVRD_UI", "console"}, {"LVRD_ANSWERS", "@install.txt"}}, 0,
       "answers", "drive", "C:\\Lumivard\nZ:\\usr\\lib\n"},
      {"--answers alone, no LVRD_UI", {"--answers", "@install.txt"}, {}, 0, "answers", "drive",
       "C:\\Lumivard\nZ:\\usr\\lib\n"},
      {"-a over LVRD_ANSWERS", {"-a", "@cancel.txt"}, {{"LVRD_ANSWERS", "@install.txt"}}, 1, "answers", "", ""},
      {"--drive alone", {"-a@install.txt", "--drive=C:@other"}, {{"LVRD_DRIVE_C", ""}}, 0, "answers", "other",
       "C:\\Lumivard\nZ:\\usr\\lib\n"},
      {"-d over LVRD_DRIVE_C, lower-case letter", {"-a", "@install.txt", "-d", "c:@other"}, {}, 0, "answers",
       "other", "C:\\Lumivard\nZ:\\usr\\lib\n"},
      {"--drive repeated: the last for a letter wins", {"-a@install.txt", "-dC:@drive", "-dC:@other"}, {}, 0,
       "answers", "other", "C:\\Lumivard\nZ:\\usr\\lib\n"},
      {"--system-dir alone", {"-a@install.txt", "--system-dir=Z:\\opt\\sys"}, {}, 0, "answers", "drive",
       "C:\\Lumivard\nZ:\\opt\\sys\n"},
      {"--system-dir over LVRD_SYSTEM_DIR", {"-a@install.txt", "--system-dir", "Z:\\opt\\sys"},
       {{"LVRD_SYSTEM_DIR", "Z:\\var"}}, 0, "answers", "drive", "C:\\Lumivard\nZ:\\opt\\sys\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Box box;
    auto place = [&](std::string text) {
      size_t at = text.find('@');
      return at == std::string::npos ? text : text.substr(0, at) + box.Path(text.substr(at + 1));
    };
    Args args;
    for (const std::string& arg : row.args) args.push_back(place(arg));
    Env variables = {{"LVRD_DRIVE_C", box.sandbox.DriveC()}, {"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}};
    for (const auto& [name, value] : row.variables) variables[name] = place(value);
    InstallerRun run = box.Run(args, variables);
    EXPECT_EQ(run.status, row.status) << run.stderr_text;
    EXPECT_EQ(Member(run.start, "host"), std::string("\"") + row.host + "\"") << run.start;
    for (const char* drive : {"drive", "other"})
      EXPECT_EQ(box.sandbox.Exists(std::string(drive) + "/" + kZelenvOf), drive == std::string(row.zelenv)) << drive;
    EXPECT_EQ(box.sandbox.Exists("batch-args") ? box.sandbox.ReadFile("batch-args") : "", row.batch_args);
  }
}

// The files of the run: the option's name is the one opened, the variable's
// is left alone.
TEST(Options, TranscriptAndRecordFiles) {
  {
    Box box;
    InstallerRun run = box.Run({"-a", box.Path("install.txt"), "--transcript=mine.jsonl"},
                               {{"LVRD_DRIVE_C", box.sandbox.DriveC()}, {"LVRD_TRANSCRIPT", box.Path("theirs.jsonl")}});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_FALSE(box.sandbox.Exists("theirs.jsonl"));
    std::string mine = box.sandbox.ReadFile("mine.jsonl");
    EXPECT_NE(mine.find("\"reason\":\"installed\""), std::string::npos) << mine;
  }
  // The record file is opened under the option's name: the same file as the
  // transcript is refused as it is for the variables.
  for (const Env& variables : {Env{}, Env{{"LVRD_RECORD", "answers.rec"}}}) {
    Box box;
    InstallerRun run = box.Run({"-a", box.Path("install.txt"), "-t", "same.jsonl", "--record=same.jsonl"},
                               variables);
    EXPECT_EQ(run.status, 2) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("name the same file"), std::string::npos) << run.stderr_text;
    EXPECT_FALSE(box.sandbox.Exists("answers.rec"));
  }
}

// The start record lists the options given, each as --name=value.
TEST(Options, StartRecordListsTheOptionsGiven) {
  Box box;
  const std::string answers = box.Path("install.txt");
  InstallerRun run = box.Run({"-a", answers, "--drive", "C:" + box.sandbox.DriveC(), "--"},
                             {{"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(Member(run.start, "options"),
            "[\"--answers=" + answers + "\",\"--drive=C:" + box.sandbox.DriveC() + "\"]");

  Box other;
  InstallerRun plain = other.Run({}, {{"LVRD_ANSWERS", other.Path("install.txt")},
                                      {"LVRD_DRIVE_C", other.sandbox.DriveC()},
                                      {"LVRD_TRANSCRIPT", other.Path("transcript.jsonl")}});
  EXPECT_EQ(plain.status, 0) << plain.stderr_text;
  EXPECT_EQ(Member(plain.start, "options"), "[]") << plain.start;
}

// Command lines answered without starting a run, though every variable
// points somewhere and there is no display and no terminal: --help and
// --version on standard output with 0; a wrong one in one line naming it and
// the hint, with 64.
TEST(Options, AnsweredWithoutARun) {
  const std::string usage = "Usage: lvrd_install [OPTION]...\n";
  const std::string version = "lvrd_install 1.0.0.1\n(C) 2026 Lumivard project\n";
  struct Row {
    Args args;
    std::string out;  // how standard output starts
    std::string said;  // how standard error starts after the program's name
  };
  const Row rows[] = {
      {{"--help"}, usage, ""},
      {{"-h"}, usage, ""},
      {{"--ui=gui", "--help", "--bogus"}, usage, ""},
      {{"--version"}, version, ""},
      {{"-V"}, version, ""},
      {{"--bogus"}, "", "unknown option '--bogus'"},
      {{"-x"}, "", "unknown option '-x'"},
      {{"-xh"}, "", "unknown option '-x'"},
      {{"--answer=a"}, "", "unknown option '--answer'"},
      {{"--answers"}, "", "option '--answers' needs a value"},
      {{"-t"}, "", "option '--transcript' needs a value"},
      {{"--record="}, "", "option '--record' needs a value"},
      {{"--system-dir="}, "", "option '--system-dir' needs a value"},
      {{"--ui"}, "", "option '--ui' needs a value"},
      {{"--ui=web"}, "", "option '--ui=web': unknown host"},
      {{"--drive=Lumivard"}, "", "option '--drive=Lumivard': not a drive letter"},
      {{"-d", "7:/tmp"}, "", "option '--drive=7:/tmp': not a drive letter"},
      {{"--help=yes"}, "", "option '--help' takes no value"},
      {{"leftover"}, "", "unexpected argument 'leftover'"},
      {{"-"}, "", "unexpected argument '-'"},
      {{"--", "--help"}, "", "unexpected argument '--help'"},
      {{"-a", "install.txt", "extra"}, "", "unexpected argument 'extra'"},
  };
  for (const Row& row : rows) {
    Box box;
    SCOPED_TRACE(row.args.front());
    std::set<std::string> before = box.Listing();
    InstallerRun run = box.RunWithEveryVariable(row.args, "gui");
    EXPECT_EQ(box.ListingLessOutput(), before);
    EXPECT_EQ(run.stdout_text.substr(0, row.out.size()), row.out);
    if (row.said.empty()) {
      EXPECT_EQ(run.status, 0) << run.stderr_text;
      EXPECT_EQ(run.stderr_text, "");
      continue;
    }
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text.rfind("lvrd_install: " + row.said, 0), 0u) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("; try 'lvrd_install --help'\n"), std::string::npos) << run.stderr_text;
    EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1) << run.stderr_text;
  }
}

TEST(Options, HelpNamesEveryOptionWithin80Columns) {
  Box box;
  std::string help = box.Run({"--help"}, {}).stdout_text;
  for (const char* option : {"--ui=HOST", "-a, --answers=FILE", "-t, --transcript=FILE", "-r, --record=FILE",
                             "-d, --drive=C:DIR[:TYPE]", "--system-dir=PATH", "-h, --help", "-V, --version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

}  // namespace
