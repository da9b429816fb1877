/*
 * Tests the fake system services against the real ones and through the runtime calls. The same
 * file steps run on LinuxFileService over a temporary directory and on FakeFileService, and the
 * two must agree in result and errno; the fake then shows what it recorded. ScopedSystemServices
 * installs fakes so that crt and Win32-style calls reach them. Tests can then read written bytes,
 * inject ENOSPC at chosen stages, answer drive queries per letter and capture shell commands,
 * while fields left unset keep the current services.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/fakes/recording_command_interpreter.h"
#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/linux_file_service.h"
#include "platform/system/system.h"

namespace lvrd {
namespace {

enum class Operation { kExists, kMakeDirectory, kCreate };

struct FileStep {
  Operation operation;
  const char* path;
  bool succeeds;
  int error;  // errno when it fails
};

// The fake keeps the rules of the real file system: the same steps give the
// same answers and errors on both.
TEST(FakeFileServiceTest, BehavesLikeTheRealOne) {
  // Steps run in order and build on each other: C:\a is made first, so later steps see it exist,
  // refuse a second creation and hold a file in it. The drive root always exists, Q is unmapped
  // (ENOENT), and malformed texts give EINVAL.
  const FileStep steps[] = {
      {Operation::kMakeDirectory, "C:\\a", true, 0},
      {Operation::kMakeDirectory, "C:\\a", false, EEXIST},
      {Operation::kMakeDirectory, "C:\\", false, EEXIST},
      {Operation::kMakeDirectory, "C:\\b\\c", false, ENOENT},
      {Operation::kExists, "C:\\a", true, 0},
      {Operation::kExists, "c:/a/", true, 0},
      {Operation::kExists, "C:\\b", false, ENOENT},
      {Operation::kCreate, "C:\\a", false, EISDIR},
      {Operation::kCreate, "C:\\a\\\\f", true, 0},
      {Operation::kExists, "C:\\a\\f", true, 0},
      {Operation::kMakeDirectory, "C:\\a\\f", false, EEXIST},
      {Operation::kCreate, "C:\\x\\f", false, ENOENT},
      {Operation::kExists, "Q:\\", false, ENOENT},
      {Operation::kMakeDirectory, "Q:\\a", false, ENOENT},
      {Operation::kMakeDirectory, "C:foo", false, EINVAL},
      {Operation::kCreate, "C:\\a?", false, EINVAL},
  };
  TemporaryDirectory directory;
  DriveMap drives;
  drives.Map('C', directory.Path());
  LinuxFileService real(drives);
  FakeFileService fake;
  // Real first, then the fake, each starting empty, so any difference shows as a failure tagged
  // with the service's name.
  for (FileService* service : {static_cast<FileService*>(&real), static_cast<FileService*>(&fake)}) {
    const char* name = service == &fake ? "fake" : "real";
    for (const FileStep& step : steps) {
      // Cleared before each step so that an errno left by an earlier step cannot satisfy the
      // check.
      errno = 0;
      bool succeeded = false;
      switch (step.operation) {
        case Operation::kExists: succeeded = service->Exists(step.path); break;
        case Operation::kMakeDirectory: succeeded = service->MakeDirectory(step.path); break;
        case Operation::kCreate: {
          auto file = service->CreateForWriting(step.path, false);
          succeeded = file != nullptr;
          // Closed at once, since only whether creation succeeds matters here.
          if (file) file->Close();
          break;
        }
      }
      EXPECT_EQ(succeeded, step.succeeds) << name << " " << step.path;
      if (!step.succeeds) {
        EXPECT_EQ(errno, step.error) << name << " " << step.path;
      }
    }
  }
  // Only the successful creation is recorded, in canonical spelling. HasDirectory and FileBytes
  // accept other spellings, and the created file holds no bytes.
  EXPECT_EQ(fake.MadeDirectories(), std::vector<std::string>{"C:\\a"});
  EXPECT_TRUE(fake.HasDirectory("c:/a"));
  EXPECT_EQ(fake.FileBytes("C:\\a\\f"), "");
}

TEST(FakeFileServiceTest, RecordsBytesThroughTheRuntimeCalls) {
  FakeFileService files;
  SystemServices services;
  services.files = &files;
  ScopedSystemServices scope(services);

  ASSERT_EQ(crt::_mkdir("C:\\Lumivard"), 0);
  crt::FILE* file = crt::fopen("C:\\Lumivard\\\\zelenv", "w");
  ASSERT_NE(file, nullptr);
  // 33 counts characters before the newline becomes CR LF: 9 for ZEL_PATH=, 11 for each
  // C:\Lumivard, one blank and one newline. The stored bytes run to 34.
  EXPECT_EQ(crt::fprintf(file, "ZEL_PATH=%s %s\n", "C:\\Lumivard", "C:\\Lumivard"), 33);
  EXPECT_EQ(crt::fclose(file), 0);
  std::map<std::string, std::string> expected = {
      {"C:\\Lumivard\\zelenv", "ZEL_PATH=C:\\Lumivard C:\\Lumivard\r\n"}};
  // The key is canonical, so the doubled backslash used in the open has collapsed.
  EXPECT_EQ(files.Files(), expected);
}

struct FailureRow {
  const char* what;
  // Member pointer to the setter that makes the fake fail at one stage with the given errno.
  void (FakeFileService::*fail)(int);
  int mkdir_result;
  bool opens;
  int fprintf_sign;  // 1 for a positive count, -1 for negative
  int fclose_result;
};

TEST(FakeFileServiceTest, ToldFailuresShowWhereTheyWould) {
  // Each row fails one stage with ENOSPC: mkdir returns -1, open returns null, a write gives a
  // negative count, or close gives EOF. Every other stage still succeeds.
  const FailureRow rows[] = {
      {"mkdir", &FakeFileService::FailMakeDirectory, -1, true, 1, 0},
      {"open", &FakeFileService::FailOpen, 0, false, 0, 0},
      {"write", &FakeFileService::FailWrite, 0, true, -1, 0},
      {"close", &FakeFileService::FailClose, 0, true, 1, EOF},
  };
  for (const FailureRow& row : rows) {
    // A fresh fake for each row, so one injected failure does not carry into the next row.
    FakeFileService files;
    (files.*row.fail)(ENOSPC);
    SystemServices services;
    services.files = &files;
    ScopedSystemServices scope(services);

    errno = 0;
    EXPECT_EQ(crt::_mkdir("C:\\d"), row.mkdir_result) << row.what;
    if (row.mkdir_result != 0) {
      EXPECT_EQ(errno, ENOSPC) << row.what;
    }
    crt::FILE* file = crt::fopen("C:\\zelenv", "w");
    ASSERT_EQ(file != nullptr, row.opens) << row.what;
    if (!file) {
      EXPECT_EQ(errno, ENOSPC) << row.what;
      // Nothing was opened, so there is nothing to write or close.
      continue;
    }
    int written = crt::fprintf(file, "x\n");
    EXPECT_EQ(written > 0 ? 1 : -1, row.fprintf_sign) << row.what;
    EXPECT_EQ(crt::fclose(file), row.fclose_result) << row.what;
  }
}

TEST(FakeDriveServiceTest, AnswersPerLetter) {
  FakeDriveService drives;
  // Letters are case-insensitive; 49999 KiB of free bytes is turned into cluster figures.
  drives.SetDrive('c', DRIVE_FIXED, FakeDriveService::FiguresForFreeBytes(49999ull * 1024));
  drives.SetDrive('D', DRIVE_CDROM);
  SystemServices services;
  services.drives = &drives;
  ScopedSystemServices scope(services);

  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("d:"), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeA("C:\\x"), DRIVE_NO_ROOT_DIR);

  DWORD sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters));
  // Integer division by 1024 checks that the figures give back 49999 KiB to within 1023 bytes.
  EXPECT_EQ(1ull * free_clusters * bytes_per_sector * sectors_per_cluster / 1024, 49999u);
  // D was given a type but no figures, so a free-space query on it fails.
  EXPECT_FALSE(GetDiskFreeSpaceA("D:\\", &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters));
  // Every root text reaches the fake as given, valid or not, in call order across both functions.
  EXPECT_EQ(drives.Queries(), (std::vector<std::string>{"C:\\", "d:", "E:\\", "C:\\x", "C:\\", "D:\\"}));
}

TEST(FakeServicesTest, LanguageAndCommandsAndPartialReplacement) {
  FakeLanguageService language(0x0409);
  RecordingCommandInterpreter commands(7);
  SystemServices services;
  services.language = &language;
  services.commands = &commands;
  // Services left unset in the struct keep the ones already installed.
  DriveService* drives_before = CurrentSystemServices().drives;
  {
    ScopedSystemServices scope(services);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    // The interpreter returns its configured 7 and records the command text unchanged, blanks
    // included.
    EXPECT_EQ(crt::system("copy_lvrd C:\\Lumivard    Z:\\usr\\lib"), 7);
    EXPECT_EQ(commands.Commands(), std::vector<std::string>{"copy_lvrd C:\\Lumivard    Z:\\usr\\lib"});
    EXPECT_EQ(CurrentSystemServices().drives, drives_before) << "what was not replaced stays";
  }
  // Leaving the scope puts the earlier services back.
  EXPECT_NE(CurrentSystemServices().language, &language) << "restored at the end of the scope";
  EXPECT_NE(CurrentSystemServices().commands, &commands);
}

}  // namespace
}  // namespace lvrd
