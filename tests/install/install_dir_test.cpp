// The install directory and zelenv, on a real temporary drive C and on the
// fake file service for faults the real disk cannot be made to show.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "install/install_dir.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "tests/support/scripted_host.h"

namespace {

namespace fs = std::filesystem;
using lvrd::testing::ScopedHost;
using lvrd::testing::ScriptedHost;
using lvrd::text::Utf8ToCp932;

// Reads the whole file in binary, so CR LF pairs stay as they are on disk; a file that can't be
// opened gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Tests compare these by pointer (row.text == kExists) to choose the expected cause, so rows must
// use these arrays and not copies of their text.
const char kExists[] = "指定したディレクトリは存在します。新しいディレクトリ名を指定して下さい。";
const char kCannot[] = "指定したディレクトリを作成することができません。";

class InstallDirTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  ScopedHost scope{host, res::InstallerResources()};
  lvrd::ScopedTemporaryDrive drive;
  // Maps a path relative to the temporary drive's directory onto the real file system, so C("x")
  // is where "C:\\x" lands.
  fs::path C(const std::string& relative = "") const { return fs::path(drive.Directory()) / relative; }
};

TEST_F(InstallDirTest, MakesOneNewDirectoryWithoutAsking) {
  InstallCause cause = InstallCause::kNone;
  int error = 0;
  // A single missing directory under an existing parent is made at once: result 1, no dialog.
  EXPECT_EQ(MakeInstallDir("C:\\Lumivard", cause, error), 1);
  EXPECT_EQ(cause, InstallCause::kNone);
  EXPECT_TRUE(fs::is_directory(C("Lumivard")));
  EXPECT_TRUE(host.Shown().empty());
  // Splitting comes after decoding: 表 ends in 0x5C and is no separator.
  EXPECT_EQ(MakeInstallDir(Utf8ToCp932("C:\\表示"), cause, error), 1);
  EXPECT_TRUE(fs::is_directory(C("表示")));
  // `..` never climbs above the drive.
  EXPECT_EQ(MakeInstallDir("C:\\..\\..\\etc", cause, error), 1);
  EXPECT_TRUE(fs::is_directory(C("etc")));
}

// Every failing path is tried with every answer to the 131 caution. Ok returns -1 and any other
// answer 0, while the cause depends only on the path.
TEST_F(InstallDirTest, CautionsAndTheirAnswers) {
  fs::create_directory(C("dir"));
  std::ofstream(C("file")) << "x";
  struct Row {
    std::string path;
    const char* text;
  };
  const Row rows[] = {
      {"C:\\dir", kExists},
      {"C:\\file", kExists},  // a file counts as existing
      {"C:\\missing\\child", kCannot},
      {"C:\\a|b", kCannot},   // a character no file name may hold
      {"C:\\a?", kCannot},
      {"Q:\\unmapped", kCannot},
  };
  struct Answer {
    void (*play)(ScriptedHost&);
    int result;
  };
  // Capture-less lambdas, so they convert to the plain function pointer in Answer.
  const Answer answers[] = {
      {[](ScriptedHost& h) { h.ThenOk(131); }, -1},
      {[](ScriptedHost& h) { h.ThenCancel(131); }, 0},
      {[](ScriptedHost& h) { h.ThenEscape(131); }, 0},
      {[](ScriptedHost& h) { h.ThenClose(131); }, 0},
  };
  for (const Row& row : rows) {
    for (const Answer& answer : answers) {
      ScriptedHost local;
      ScopedHost local_scope(local, res::InstallerResources());
      answer.play(local);
      InstallCause cause = InstallCause::kNone;
      int error = 0;
      EXPECT_EQ(MakeInstallDir(row.path, cause, error), answer.result) << row.path;
      EXPECT_EQ(cause, row.text == kExists ? InstallCause::kDirectoryExists : InstallCause::kDirectoryNotMade)
          << row.path;
      ASSERT_EQ(local.Shown().size(), 1u);
      EXPECT_EQ(local.Shown()[0].text, row.text) << row.path;
    }
  }
  // After every attempt the missing parent was not created, and the existing file keeps its single
  // byte.
  EXPECT_FALSE(fs::exists(C("missing")));
  EXPECT_EQ(Slurp(C("file")), "x");
}

TEST_F(InstallDirTest, ReadOnlyParent) {
  fs::create_directory(C("locked"));
  // When the process can still write (checked by access), the real disk can't show the fault and
  // the directory is made.
  chmod(C("locked").c_str(), 0555);
  bool writable = access(C("locked").c_str(), W_OK) == 0;  // root writes anyway
  host.ThenOk(131);
  InstallCause cause = InstallCause::kNone;
  int error = 0;
  int result = MakeInstallDir("C:\\locked\\app", cause, error);
  // Permissions are restored before the expectations, so a failed check can't leave a directory
  // the temporary drive can't clean up.
  chmod(C("locked").c_str(), 0755);
  if (writable) {
    EXPECT_EQ(result, 1);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(host.Shown()[0].text, kCannot);
  }
  // The same fault, made certain on the fake file service.
  lvrd::FakeFileService files;
  files.AddDirectory("C:\\locked");
  files.FailMakeDirectory(EACCES);
  lvrd::ScopedSystemServices fake({nullptr, nullptr, &files, nullptr, {}});
  ScriptedHost local;
  ScopedHost local_scope(local, res::InstallerResources());
  local.ThenCancel(131);
  EXPECT_EQ(MakeInstallDir("C:\\locked\\app", cause, error), 0);
  EXPECT_EQ(cause, InstallCause::kDirectoryNotMade);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(local.Shown()[0].text, kCannot);
  EXPECT_TRUE(files.MadeDirectories().empty());
}

TEST_F(InstallDirTest, WritesZelenvExactly) {
  struct Row {
    std::string path;         // UTF-8
    std::string file;         // where zelenv lands, under C
    std::string second_line;  // UTF-8
  };
  // zelenv goes into the given directory. Its second line is ZEL_PATH= followed by the path twice,
  // separated by a space, trailing backslash and blanks kept as given.
  const Row rows[] = {
      {"C:\\Lumivard", "Lumivard/zelenv", "ZEL_PATH=C:\\Lumivard C:\\Lumivard"},
      {"C:\\My Apps", "My Apps/zelenv", "ZEL_PATH=C:\\My Apps C:\\My Apps"},
      {"C:\\Trail\\", "Trail/zelenv", "ZEL_PATH=C:\\Trail\\ C:\\Trail\\"},
      {"C:\\表示", "表示/zelenv", "ZEL_PATH=C:\\表示 C:\\表示"},
  };
  for (const Row& row : rows) {
    // The directory is made first, because WriteEnvFile does not create it and returns 0 when it
    // is missing.
    fs::create_directories(C(row.file).parent_path());
    EXPECT_EQ(WriteEnvFile(Utf8ToCp932(row.path)), 1) << row.path;
    // Bytes on disk are CP932 with CR LF; the directory name is UTF-8.
    EXPECT_EQ(Slurp(C(row.file)),
              "# This file is generated by install program. Lumivard 1.0\r\n" + Utf8ToCp932(row.second_line) + "\r\n")
        << row.path;
  }
  EXPECT_TRUE(host.Shown().empty());
}

TEST_F(InstallDirTest, ZelenvFailuresReturnZero) {
  // No directory to write into.
  EXPECT_EQ(WriteEnvFile("C:\\nowhere"), 0);
  // A full device shows itself at close.
  fs::create_directory(C("full"));
  // Writes to /dev/full succeed into the buffer and fail when flushed, so this covers an error
  // that shows only at close.
  fs::create_symlink("/dev/full", C("full/zelenv"));
  EXPECT_EQ(WriteEnvFile("C:\\full"), 0);

  // Pointers to member functions: each pass injects ENOSPC at one step (open, write or close), and
  // each must return 0.
  for (auto fail : {&lvrd::FakeFileService::FailOpen, &lvrd::FakeFileService::FailWrite,
                    &lvrd::FakeFileService::FailClose}) {
    lvrd::FakeFileService files;
    files.AddDirectory("C:\\Lumivard");
    (files.*fail)(ENOSPC);
    lvrd::ScopedSystemServices fake({nullptr, nullptr, &files, nullptr, {}});
    EXPECT_EQ(WriteEnvFile("C:\\Lumivard"), 0);
  }
  lvrd::FakeFileService files;
  files.AddDirectory("C:\\Lumivard");
  lvrd::ScopedSystemServices fake({nullptr, nullptr, &files, nullptr, {}});
  // With a trailing backslash the file still lands at C:\\Lumivard\\zelenv, not with a doubled
  // separator, and the path in the file keeps the backslash.
  EXPECT_EQ(WriteEnvFile("C:\\Lumivard\\"), 1);
  EXPECT_EQ(files.FileBytes("C:\\Lumivard\\zelenv").value_or("<none>"),
            "# This file is generated by install program. Lumivard 1.0\r\n"
            "ZEL_PATH=C:\\Lumivard\\ C:\\Lumivard\\\r\n");
}

}  // namespace
