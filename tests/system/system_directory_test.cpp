/*
 * Checks that GetSystemDirectoryA answers from the system services held by a ScopedSystemServices,
 * first with services that RealSystemServices builds from an environment table and then with
 * services set by hand to test the buffer-size rules. Each row makes its own scope, so one row's
 * directory never carries into the next.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/system/system.h"
#include "platform/text/cp932.h"

namespace lvrd {
namespace {

struct DirectoryRow {
  const char* what;
  Environment environment;
  std::string expected;  // CP932; "" when the call fails
};

TEST(SystemDirectoryTest, FromEnvironment) {
  const DirectoryRow rows[] = {
      {"default", {}, "Z:\\usr\\lib"},
      {"empty variable keeps the default", {{"LVRD_SYSTEM_DIR", ""}}, "Z:\\usr\\lib"},
      {"given", {{"LVRD_SYSTEM_DIR", "C:\\WINDOWS\\SYSTEM"}}, "C:\\WINDOWS\\SYSTEM"},
      {"used as given", {{"LVRD_SYSTEM_DIR", "not a path"}}, "not a path"},
      {"converted to CP932", {{"LVRD_SYSTEM_DIR", "C:\\表示"}}, text::Utf8ToCp932("C:\\表示")},
      {"double quote", {{"LVRD_SYSTEM_DIR", "C:\\a\"b"}}, ""},
      {"newline", {{"LVRD_SYSTEM_DIR", "C:\\a\nb"}}, ""},
      {"tab", {{"LVRD_SYSTEM_DIR", "C:\\a\tb"}}, ""},
  };
  for (const DirectoryRow& row : rows) {
    RealSystemServices real(row.environment);
    ScopedSystemServices scope(real.Services());
    char buffer[256];
    // Filling with 'x' makes a missing terminator or a stray write show up in the compare.
    std::memset(buffer, 'x', sizeof buffer);
    UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    // On success the count leaves out the terminator; a failing row expects zero, the size of "".
    EXPECT_EQ(length, row.expected.size()) << row.what;
    if (!row.expected.empty()) {
      EXPECT_STREQ(buffer, row.expected.c_str()) << row.what;
    }
  }
}

TEST(SystemDirectoryTest, BufferTooSmallGivesNeededLength) {
  SystemServices services;
  services.system_directory = "C:\\WINDOWS\\SYSTEM";  // 17 bytes
  ScopedSystemServices scope(services);
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  // The needed length counts the terminator: 17 characters plus one NUL gives 18.
  EXPECT_EQ(GetSystemDirectoryA(buffer, 17), 18u);
  EXPECT_EQ(buffer[0], 'x') << "nothing is copied when it does not fit";
  EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), 18u);
  // Eighteen bytes fit, so the return drops to 17, the number of characters copied.
  EXPECT_EQ(GetSystemDirectoryA(buffer, 18), 17u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
}

}  // namespace
}  // namespace lvrd
