#include <signal.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/record/transcript.h"
#include "platform/window/host.h"
#include "platform/system/command_watcher.h"
#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/process_command_interpreter.h"
#include "platform/system/system.h"
#include "platform/text/cp932.h"

namespace lvrd {
namespace {

using text::Utf8ToCp932;
using Words = std::vector<std::string>;

struct SplitRow {
  std::string line;
  Words words;
};

TEST(SplitCommandLineTest, Table) {
  const SplitRow rows[] = {
      {"", {}},
      {" \t ", {}},
      {"copy_lvrd C:\\Lumivard    Z:\\usr\\lib", {"copy_lvrd", "C:\\Lumivard", "Z:\\usr\\lib"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"\"C:\\My Apps\\\" x", {"C:\\My Apps\\", "x"}},
      {"a\\\"b c\"", {"a\\b c"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"tab\tinside\"", {"tab\tinside"}},
      {"\"unclosed x", {"unclosed x"}},
      {"x \"", {"x", ""}},
      {"a;b & c | d > f < g", {"a;b", "&", "c", "|", "d", ">", "f", "<", "g"}},
      {"$(rm -rf /) `id` $HOME %PATH%", {"$(rm", "-rf", "/)", "`id`", "$HOME", "%PATH%"}},
      {"a\\ b", {"a\\", "b"}},
      {"a\nb", {"a\nb"}},
      // 表 is 0x95 0x5C: its second byte is no backslash to the splitter either.
      {Utf8ToCp932("copy_lvrd C:\\表示 \"C:\\ソ フト\""),
       {"copy_lvrd", Utf8ToCp932("C:\\表示"), Utf8ToCp932("C:\\ソ フト")}},
  };
  for (const SplitRow& row : rows) EXPECT_EQ(SplitCommandLine(row.line), row.words) << row.line;
}

// Real child processes, from scripts the test writes into its own drive.
class CommandInterpreterTest : public ::testing::Test {
 protected:
  CommandInterpreterTest()
      : bin_(directory_.Path() + "/bin"), drive_(Overrides(bin_)) {
    mkdir(bin_.c_str(), 0755);
    WriteScript("status", "exit \"$1\"\n");
    WriteScript("kill_self", "kill -\"$1\" $$\nexit 0\n");
    // NUL after each argument: any byte but NUL survives the trip.
    WriteScript("record", "out=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out\"\n");
    WriteScript("environment", "env > \"$1\"\n");
    WriteScript("which", "echo path > \"$1\"\n");
  }

  static Environment Overrides(const std::string& bin) {
    return {{"PATH", bin + ":/usr/bin:/bin"}, {"LVRD_DRIVE_D", "/srv/d:cdrom"}, {"LVRD_DRIVE_E", ""}};
  }

  void WriteScript(const std::string& name, const std::string& body, mode_t mode = 0755,
                   const std::string& where = "") {
    std::string path = (where.empty() ? bin_ : where) + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
  }

  std::string Output(const std::string& name) const { return Read(drive_.Directory() + "/" + name); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The Linux path of a file on drive C:.
  std::string OnDrive(const std::string& name) const { return drive_.Directory() + "/" + name; }

  TemporaryDirectory directory_;
  std::string bin_;
  ScopedTemporaryDrive drive_;
};

struct StatusRow {
  std::string command;
  int status;
};

TEST_F(CommandInterpreterTest, Statuses) {
  WriteScript("not_executable", "exit 0\n", 0644);
  std::ofstream(bin_ + "/not_executable_data") << "exit 0\n";
  WriteScript("bad_interpreter", "exit 0\n");
  std::ofstream(bin_ + "/bad_interpreter") << "#!/nonexistent/lvrd/sh\nexit 0\n";
  const StatusRow rows[] = {
      {"status 0", 0},
      {"status 1", 1},
      {"status 7", 7},
      {"\"status\" \"7\"", 7},
      {"status 255", 255},
      {"kill_self KILL", 128 + SIGKILL},
      {"kill_self TERM", 128 + SIGTERM},
      {"lvrd_no_such_program", 127},
      {"not_executable", 0},
      {"not_executable_data", 127},
      {"bad_interpreter", 127},
      {bin_ + "/status 3", 3},
      {bin_ + "/missing", 127},
      {"", 127},
      {"   ", 127},
      // A shell would run `status 5` here; no character is special.
      {"status 4 ;status 5", 4},
      {"status 6 && status 5", 6},
  };
  for (const StatusRow& row : rows) EXPECT_EQ(crt::system(row.command.c_str()), row.status) << row.command;
}

TEST_F(CommandInterpreterTest, ArgumentsArriveAsUtf8Exactly) {
  std::string command = "record " + OnDrive("args") + Utf8ToCp932(
      " \"a b\" 表示 \"\" ; $(x) `y` C:\\My\tApps\\ \"C:\\Q\\\" \"ソ\" ¥ *");
  ASSERT_EQ(crt::system(command.c_str()), 0);
  std::string expected;
  for (const char* word : {"a b", "表示", "", ";", "$(x)", "`y`", "C:\\My", "Apps\\", "C:\\Q\\", "ソ", "\\", "*"})
    expected += std::string(word) + '\0';
  EXPECT_EQ(Output("args"), expected);
}

TEST_F(CommandInterpreterTest, ChildSeesTheDriveMap) {
  ASSERT_EQ(crt::system(("environment " + OnDrive("env")).c_str()), 0);
  std::istringstream lines(Output("env"));
  std::map<std::string, std::string> drives;
  std::string path;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("LVRD_DRIVE_", 0) == 0) drives[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    if (line.rfind("PATH=", 0) == 0) path = line.substr(5);
  }
  std::map<std::string, std::string> expected = {
      {"LVRD_DRIVE_C", drive_.Directory()}, {"LVRD_DRIVE_D", "/srv/d"}, {"LVRD_DRIVE_Z", "/"}};
  EXPECT_EQ(drives, expected) << "every mapped letter, defaults included, no type, no empty letter";
  EXPECT_EQ(path, bin_ + ":/usr/bin:/bin");
}

TEST_F(CommandInterpreterTest, CurrentDirectoryBeforePath) {
  TemporaryDirectory working;
  WriteScript("which", "echo here > \"$1\"\n", 0755, working.Path());
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  ASSERT_EQ(chdir(working.Path().c_str()), 0);
  int status_here = crt::system(("which " + OnDrive("which_here")).c_str());
  // Not executable in the current directory: the search goes on along PATH.
  chmod((working.Path() + "/which").c_str(), 0644);
  int status_path = crt::system(("which " + OnDrive("which_path")).c_str());
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_EQ(status_here, 0);
  EXPECT_EQ(Output("which_here"), "here\n");
  EXPECT_EQ(status_path, 0);
  EXPECT_EQ(Output("which_path"), "path\n");
}

// A batch on a medium that shows no execute bits (a FAT stick, a disc
// without Rock Ridge): run by the interpreter its first line names, with its
// one optional argument, its own path and the command's arguments, from the
// current directory or PATH.
TEST_F(CommandInterpreterTest, ScriptWithoutExecuteBitRunsByItsInterpreter) {
  TemporaryDirectory medium;
  std::ofstream(medium.Path() + "/batch") << "#! /bin/sh  -e \nprintf '%s\\n' \"$0\" \"$-\" \"$@\" > \"$1\"\nexit 5\n";
  chmod((medium.Path() + "/batch").c_str(), 0444);
  std::ofstream(bin_ + "/path_batch") << "#!/bin/sh\necho from path > \"$1\"\n";
  chmod((bin_ + "/path_batch").c_str(), 0644);
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  ASSERT_EQ(chdir(medium.Path().c_str()), 0);
  int status = crt::system(("batch " + OnDrive("batch_args") + " \"two words\"").c_str());
  int by_path = crt::system(("path_batch " + OnDrive("path_batch")).c_str());
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_EQ(status, 5);
  std::istringstream lines(Output("batch_args"));
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  ASSERT_EQ(said.size(), 4u) << Output("batch_args");
  EXPECT_EQ(said[0], "./batch");
  EXPECT_NE(said[1].find('e'), std::string::npos) << "the interpreter's own argument -e: " << said[1];
  EXPECT_EQ(said[2], OnDrive("batch_args"));
  EXPECT_EQ(said[3], "two words");
  EXPECT_EQ(by_path, 0);
  EXPECT_EQ(Output("path_batch"), "from path\n");
}

TEST(FindProgramTest, SearchesPathInOrder) {
  TemporaryDirectory first, second;
  std::string in_second = second.Path() + "/tool";
  std::ofstream(in_second) << "#!/bin/sh\n";
  chmod(in_second.c_str(), 0755);
  std::string not_executable = first.Path() + "/tool";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  mkdir((first.Path() + "/dir_tool").c_str(), 0755);

  std::string search = "::" + first.Path() + ":" + second.Path();
  EXPECT_EQ(FindProgram("tool", search), in_second);
  chmod(not_executable.c_str(), 0755);
  EXPECT_EQ(FindProgram("tool", search), not_executable);
  EXPECT_EQ(FindProgram("dir_tool", first.Path()), std::nullopt) << "a directory is no program";
  EXPECT_EQ(FindProgram("lvrd_no_such_program", search), std::nullopt);
  EXPECT_EQ(FindProgram("a/b", ""), "a/b");
  EXPECT_EQ(FindProgram("", search), std::nullopt);
}

// What the runner hears of each command: its line, and how it ended, with
// the cause kept apart (could not start, killed, exited).
class ListeningObserver : public CommandWatcher {
 public:
  void ChildStarting() override { events += "starting "; }
  void ChildEnded() override { events += "ended "; }
  void CommandRan(std::string_view command, const CommandResult& result) override {
    commands.emplace_back(command);
    results.push_back(result);
  }
  std::string events;
  std::vector<std::string> commands;
  std::vector<CommandResult> results;

 private:
  ScopedSystemServices watching_{*this};
};

TEST_F(CommandInterpreterTest, ObserverHearsEachCause) {
  std::ofstream(bin_ + "/not_executable") << "exit 0\n";
  std::ofstream(bin_ + "/bad_interpreter") << "#!/nonexistent/lvrd/sh\nexit 0\n";
  chmod((bin_ + "/bad_interpreter").c_str(), 0755);
  std::ofstream(bin_ + "/garbage") << "\x7F" "ELF garbage";
  chmod((bin_ + "/garbage").c_str(), 0755);
  struct Row {
    std::string command;
    int status, start_error, killed_by;
    std::string description;
  };
  const Row rows[] = {
      {"status 7", 7, 0, 0, "exited with status 7"},
      {"status 0", 0, 0, 0, "exited with status 0"},
      {"kill_self TERM", 143, 0, SIGTERM, "was killed by signal 15 (SIGTERM)"},
      {"lvrd_no_such_program", 127, ENOENT, 0, "could not be started: No such file or directory (ENOENT)"},
      {bin_ + "/not_executable", 127, EACCES, 0, "could not be started: Permission denied (EACCES)"},
      // Found, but neither executable nor a script: refused as execvp refuses it.
      {"not_executable", 127, EACCES, 0, "could not be started: Permission denied (EACCES)"},
      {"bad_interpreter", 127, ENOENT, 0, "could not be started: No such file or directory (ENOENT)"},
      {"garbage", 127, ENOEXEC, 0, "could not be started: Exec format error (ENOEXEC)"},
      {"", 127, ENOENT, 0, "could not be started: No such file or directory (ENOENT)"},
  };
  for (const Row& row : rows) {
    ListeningObserver observer;
    EXPECT_EQ(crt::system(row.command.c_str()), row.status) << row.command;
    ASSERT_EQ(observer.results.size(), 1u) << row.command;
    const CommandResult& result = observer.results[0];
    EXPECT_EQ(observer.commands[0], row.command);
    EXPECT_EQ(result.status, row.status) << row.command;
    EXPECT_EQ(result.start_error, row.start_error) << row.command;
    EXPECT_EQ(result.killed_by, row.killed_by) << row.command;
    EXPECT_EQ(result.interrupted_by, 0) << row.command;
    EXPECT_EQ(DescribeResult(result), row.description) << row.command;
  }
  EXPECT_EQ(ErrorName(ENOEXEC), "ENOEXEC");
}

// Our name tables against the C library's own lookups, where this one has
// them (the media's oldest systems do not).
TEST(CommandNames, AgreeWithTheCLibrary) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 32)
  for (int error = 1; error < 200; ++error) {
    const char* name = strerrorname_np(error);
    EXPECT_EQ(ErrorName(error), name ? std::string(name) : std::to_string(error)) << error;
  }
  for (int signal = 1; signal < SIGRTMIN; ++signal) {
    const char* name = sigabbrev_np(signal);
    const char* ours = SignalName(signal);
    EXPECT_EQ(ours ? std::string(ours) : "(none)", name ? std::string(name) : "(none)") << signal;
  }
#else
  GTEST_SKIP() << "this C library has no name lookups to compare with";
#endif
}

TEST_F(CommandInterpreterTest, ObserverGivesWayToTheChild) {
  ListeningObserver observer;
  WriteScript("note", "echo child > \"$1\"\n");
  int status = crt::system(("note " + OnDrive("note")).c_str());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(observer.events, "starting ended ");
  EXPECT_EQ(Output("note"), "child\n");
  // A program that is never found takes nothing from the terminal.
  crt::system("lvrd_no_such_program");
  EXPECT_EQ(observer.events, "starting ended ");
}

// Records what a console would be shown.
class RecordingSink : public CommandWatcher {
 public:
  explicit RecordingSink(bool watches = true, std::chrono::milliseconds delay = {})
      : watches_(watches), delay_(delay) {}
  bool WatchesOutput() const override { return watches_; }
  void OutputStarted(std::string_view command) override { started.emplace_back(command); }
  void Output(std::string_view bytes) override {
    output.append(bytes);
    std::this_thread::sleep_for(delay_);
  }
  void ProcessEvents() override { ++events_processed; }
  void OutputEnded() override { ++ended; }
  std::vector<std::string> started;
  std::string output;
  int events_processed = 0;
  int ended = 0;

 private:
  bool watches_;
  std::chrono::milliseconds delay_;  // taken by each piece, as a window drawing it
  ScopedSystemServices watching_{*this};
};

// The installer's standard output and error in files, for the length of a
// test.
class CapturedStreams {
 public:
  explicit CapturedStreams(const std::string& directory) : out_(directory + "/stdout"), err_(directory + "/stderr") {
    std::fflush(nullptr);
    for (int stream : {1, 2}) {
      saved_[stream - 1] = dup(stream);
      int file = open((stream == 1 ? out_ : err_).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(file, stream);
      close(file);
    }
  }
  ~CapturedStreams() { Restore(); }
  void Restore() {
    std::fflush(nullptr);
    for (int stream : {1, 2}) {
      if (saved_[stream - 1] < 0) continue;
      dup2(saved_[stream - 1], stream);
      close(saved_[stream - 1]);
      saved_[stream - 1] = -1;
    }
  }
  const std::string& OutPath() const { return out_; }
  const std::string& ErrPath() const { return err_; }

 private:
  std::string out_, err_;
  int saved_[2] = {-1, -1};
};

// With a watcher of the output (the gui's console) the child's output goes
// through pipes: the installer's own streams still get each byte, the
// watcher a copy, and a process the child left behind holding the pipes
// does not keep the installer waiting. A watcher that does not watch the
// output (the tty host) hears nothing of it: the child writes to the
// streams itself.
TEST_F(CommandInterpreterTest, WatchedOutputReachesTheStreamsAndTheSink) {
  WriteScript("talk",
              "printf 'out \xe8\xa1\xa8\\n'\n"
              "printf 'err\\n' >&2\n"
              "sleep 30 &\n"
              "echo $! > \"$1\"\n"
              "printf 'last\\n'\n");
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "not watched");
    RecordingSink sink_object(watched);
    RecordingSink* sink = watched ? &sink_object : nullptr;
    std::string command = "talk " + OnDrive("left-behind");
    auto start = std::chrono::steady_clock::now();
    int status;
    {
      CapturedStreams streams(drive_.Directory());
      status = crt::system(command.c_str());
    }
    auto took = std::chrono::steady_clock::now() - start;
    std::string left_behind = Output("left-behind");
    if (!left_behind.empty()) kill(std::stoi(left_behind), SIGKILL);

    EXPECT_EQ(status, 0);
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(Output("stdout"), "out 表\nlast\n");
    EXPECT_EQ(Output("stderr"), "err\n");
    if (sink) {
      EXPECT_EQ(sink->started, std::vector<std::string>{command});
      EXPECT_EQ(sink->output.size(), std::string("out 表\nlast\nerr\n").size()) << sink->output;
      for (const char* piece : {"out 表\n", "last\n", "err\n"})
        EXPECT_NE(sink->output.find(piece), std::string::npos) << sink->output;
      EXPECT_EQ(sink->ended, 1);
      EXPECT_GT(sink->events_processed, 0);
    } else {
      EXPECT_TRUE(sink_object.started.empty());
      EXPECT_EQ(sink_object.output, "");
      EXPECT_EQ(sink_object.events_processed + sink_object.ended, 0);
    }
  }
}

// A watcher slow to take each piece (a console window drawing it) still gets
// all the child wrote: what is left in the pipes once the child has ended is
// read out then. Here the child writes its last lines and ends while the
// watcher is still busy with its first one.
TEST_F(CommandInterpreterTest, SlowWatcherGetsWhatWasWrittenBeforeTheChildEnded) {
  WriteScript("many", "echo first\nsleep 0.05\nseq 3000\n");
  RecordingSink sink(true, std::chrono::milliseconds(300));
  int status;
  {
    CapturedStreams streams(drive_.Directory());
    status = crt::system("many");
  }
  EXPECT_EQ(status, 0);
  std::string expected = "first\n";
  for (int i = 1; i <= 3000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(sink.output.size(), expected.size());
  EXPECT_TRUE(sink.output == expected) << sink.output.substr(0, 100);
  EXPECT_EQ(Output("stdout"), expected);
}

// A watcher that wants the child gone (its console window was closed) ends
// it: SIGHUP to its group, and SIGKILL to one that ignores that; the run
// then goes on with the child's status as for any failed command.
TEST_F(CommandInterpreterTest, ClosedWatcherEndsTheChild) {
  struct ClosingSink : RecordingSink {
    bool CloseRequested() const override { return output.find("ready") != std::string::npos; }
  };
  struct Row {
    const char* name;
    const char* script;
    int status;
    std::chrono::seconds at_least;
  } rows[] = {
      {"ends on hang-up", "echo ready\nsleep 30\nexit 0\n", 128 + SIGHUP, std::chrono::seconds(0)},
      {"ignores hang-up", "trap '' HUP\necho ready\nsleep 30\nexit 0\n", 128 + SIGKILL, std::chrono::seconds(5)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteScript("closed", row.script);
    ClosingSink sink;
    auto start = std::chrono::steady_clock::now();
    int status;
    {
      CapturedStreams streams(drive_.Directory());
      status = crt::system("closed");
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, row.status);
    EXPECT_GE(took, row.at_least);
    EXPECT_LT(took, row.at_least + std::chrono::seconds(3));
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(Output("stdout"), "ready\n");
  }
}

TEST_F(CommandInterpreterTest, SinkSeesNothingOfACommandThatCannotStart) {
  std::ofstream(bin_ + "/bad_interpreter") << "#!/nonexistent/lvrd/sh\nexit 0\n";
  chmod((bin_ + "/bad_interpreter").c_str(), 0755);
  RecordingSink sink;
  for (const char* command : {"bad_interpreter", "lvrd_no_such_program"})
    EXPECT_EQ(crt::system(command), 127) << command;
  EXPECT_TRUE(sink.started.empty());
  EXPECT_EQ(sink.ended, 0);
}

// Fields 5 (process group) and 8 (terminal's foreground group) of a
// /proc/PID/stat line.
std::pair<long, long> GroupAndForeground(const std::string& stat_line) {
  std::istringstream fields(stat_line.substr(stat_line.rfind(')') + 2));
  std::string state;
  long parent = 0, group = 0, session = 0, terminal = 0, foreground = 0;
  fields >> state >> parent >> group >> session >> terminal >> foreground;
  return {group, foreground};
}

// On a terminal whose foreground the installer holds, the child's own group
// gets the foreground while it runs, and the installer takes it back.
TEST_F(CommandInterpreterTest, ChildGetsTheTerminalForeground) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal here";
  std::string slave_name = ptsname(master);
  WriteScript("stat", "read -r line < /proc/self/stat\necho \"$line\" > \"$1\"\n");
  std::string stat_file = OnDrive("stat");

  // A process of its own becomes a session leader on the pseudo-terminal,
  // so the test runner's terminal, if any, is never touched.
  pid_t installer = fork();
  ASSERT_GE(installer, 0);
  if (installer == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(10);
    dup2(slave, STDIN_FILENO);
    if (tcgetpgrp(STDIN_FILENO) != getpgrp()) _exit(11);
    int status = crt::system(("stat " + stat_file).c_str());
    if (status != 0) _exit(12);
    if (tcgetpgrp(STDIN_FILENO) != getpgrp()) _exit(13);
    _exit(0);
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(installer, &wait_status, 0), installer);
  close(master);
  ASSERT_TRUE(WIFEXITED(wait_status));
  ASSERT_EQ(WEXITSTATUS(wait_status), 0) << "10: no terminal, 11: not foreground, 12: run failed, "
                                            "13: foreground not taken back";
  auto [group, foreground] = GroupAndForeground(Output("stat"));
  EXPECT_NE(group, installer) << "the child runs in a group of its own";
  EXPECT_EQ(foreground, group) << "and that group holds the terminal";
}

std::atomic<int> g_terms_after_run{0};
void CountTerm(int) { ++g_terms_after_run; }

bool WaitForFile(const std::string& path, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// SIGTERM sent to the installer while a batch runs reaches the batch and its
// children (one process group); the installer waits for the batch and keeps
// its real status, and says it was interrupted.
TEST_F(CommandInterpreterTest, TermToInstallerReachesTheChildGroup) {
  // The helper gives up after 20 s, so a signal that never reaches it fails
  // the test instead of hanging it (the installer itself keeps waiting).
  WriteScript("batch",
              "trap 'echo batch > \"$2\"; wait; exit 3' TERM\n"
              "sh -c 'trap \"echo helper > \\\"$0\\\"; exit 4\" TERM; : > \"$0.ready\"; "
              "i=0; while [ $i -lt 20 ]; do sleep 1; i=$((i+1)); done' \"$3\" &\n"
              "while [ ! -e \"$3.ready\" ]; do sleep 0.05; done\n"
              ": > \"$1\"\n"
              "wait\n");
  struct sigaction counting = {}, previous;
  counting.sa_handler = CountTerm;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &counting, &previous), 0);

  std::string ready = OnDrive("ready"), batch_mark = OnDrive("batch_mark"), helper_mark = OnDrive("helper_mark");
  std::thread sender([&] {
    if (WaitForFile(ready, std::chrono::seconds(20))) kill(getpid(), SIGTERM);
  });
  ListeningObserver observer;
  auto start = std::chrono::steady_clock::now();
  int status = crt::system(("batch " + ready + " " + batch_mark + " " + helper_mark).c_str());
  auto elapsed = std::chrono::steady_clock::now() - start;
  sender.join();

  EXPECT_EQ(status, 3) << "the batch's own status";
  ASSERT_EQ(observer.results.size(), 1u);
  EXPECT_EQ(observer.results[0].interrupted_by, SIGTERM);
  EXPECT_LT(elapsed, std::chrono::seconds(15));
  EXPECT_EQ(Read(batch_mark), "batch\n");
  EXPECT_EQ(Read(helper_mark), "helper\n");
  EXPECT_EQ(g_terms_after_run, 0) << "forwarded, not handled by the installer's own handler";

  // The installer's own handler is back once the run is over.
  kill(getpid(), SIGTERM);
  EXPECT_EQ(g_terms_after_run, 1);
  sigaction(SIGTERM, &previous, nullptr);
}

TEST_F(CommandInterpreterTest, InterruptWhileChildIgnoresItKeepsItsStatus) {
  WriteScript("stubborn", "trap '' INT\n: > \"$1\"\nsleep 1\nexit 0\n");
  std::string ready = OnDrive("ready");
  std::thread sender([&] {
    if (WaitForFile(ready, std::chrono::seconds(20))) kill(getpid(), SIGINT);
  });
  ListeningObserver observer;
  int status = crt::system(("stubborn " + ready).c_str());
  sender.join();
  EXPECT_EQ(status, 0);
  ASSERT_EQ(observer.results.size(), 1u);
  EXPECT_EQ(observer.results[0].interrupted_by, SIGINT);
}

}  // namespace
}  // namespace lvrd
