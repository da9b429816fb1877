#include <gtest/gtest.h>

#include "platform/hosts/answers/answer_file.h"
#include "res/installer_resources.h"

namespace lvrd {
namespace {

ParsedAnswers Parse(std::string_view content) {
  return ParseAnswerFile(content, AnswerDialogs::FromResources(res::InstallerResources()));
}

// What is accepted comes from the resources: a dialog the module has, and
// `=text` only where its template has a line edit box to type into.
TEST(AnswerFile, DerivesDialogsFromTheResources) {
  AnswerDialogs dialogs = AnswerDialogs::FromResources(res::InstallerResources());
  EXPECT_EQ(dialogs.ids, (std::vector<int>{100, 102, 105, 106, 130, 131, 132}));
  EXPECT_EQ(dialogs.text_ids, std::vector<int>{105});
  ParsedAnswers unknown = Parse("101 ok\n");
  ASSERT_TRUE(unknown.error);
  EXPECT_EQ(unknown.error->message, "unknown dialog id '101' (use 100, 102, 105, 106, 130, 131 or 132)");

  // Another program's dialogs: its own ids, its own edit box.
  AnswerDialogs other{{7, 9}, {9}};
  EXPECT_FALSE(ParseAnswerFile("7 ok\n9 ok=x\n", other).error);
  EXPECT_TRUE(ParseAnswerFile("102 ok\n", other).error);
  EXPECT_TRUE(ParseAnswerFile("7 ok=x\n", other).error);
}

TEST(AnswerFile, ParsesEveryAction) {
  ParsedAnswers parsed = Parse(
      "# comment\n"
      "\n"
      "102 ok\r\n"
      "105   ok=C:\\My Apps \n"
      "105 cancel=\n"
      "131\tcancel\n"
      "130 esc\n"
      "132 close\n"
      "102 sys=0x0010\n"
      "100 ok\n"
      "102 sys=0xF060");
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  ASSERT_EQ(parsed.answers.size(), 9u);
  const Answer& typed = parsed.answers[1];
  EXPECT_EQ(typed.line_number, 4);
  EXPECT_EQ(typed.idd, 105);
  EXPECT_EQ(typed.action, AnswerAction::Ok);
  EXPECT_EQ(*typed.text, "C:\\My Apps ");  // verbatim, trailing space kept
  EXPECT_EQ(*parsed.answers[2].text, "");
  EXPECT_EQ(parsed.answers[3].action, AnswerAction::Cancel);
  EXPECT_EQ(parsed.answers[4].action, AnswerAction::Escape);
  EXPECT_EQ(parsed.answers[5].action, AnswerAction::Close);
  EXPECT_EQ(parsed.answers[6].action, AnswerAction::SystemCommand);
  EXPECT_EQ(parsed.answers[6].system_command, 0x0010u);
  EXPECT_EQ(parsed.answers[8].system_command, 0xF060u);
}

TEST(AnswerFile, ReportsTheFirstMalformedLine) {
  struct Row {
    std::string content;
    int line;
  };
  const Row rows[] = {
      {"102 ok\n999 ok\n", 2},                  // unknown id
      {"102 okay\n", 1},                        // unknown action
      {"102\n", 1},                             // no action
      {"102ok\n", 1},                           // no blank
      {" 102 ok\n", 1},                         // leading blank
      {"102 ok=text\n", 1},                     // text outside the prompt
      {"131 sys\n", 1},                         // sys without a command
      {"131 sys=0x1FFFF\n", 1},                 // command out of range
      {"131 sys=0xZZ\n", 1},
      {"105 ok\n105 ok=a\xFF\n", 2},            // not UTF-8
      {std::string("102 ok\n105 ok=a\0b\n", 17), 2},  // NUL byte
      {"102 ok trailing\n", 1},
  };
  for (const Row& row : rows) {
    ParsedAnswers parsed = Parse(row.content);
    ASSERT_TRUE(parsed.error) << row.content;
    EXPECT_EQ(parsed.error->line_number, row.line) << row.content;
    EXPECT_FALSE(parsed.error->message.empty());
  }
}

TEST(AnswerFile, LongLinesAndEmptyFiles) {
  EXPECT_TRUE(Parse("").answers.empty());
  EXPECT_FALSE(Parse("").error);
  std::string long_path(1 << 20, 'a');
  ParsedAnswers parsed = Parse("105 ok=C:\\" + long_path + "\n");
  ASSERT_FALSE(parsed.error);
  EXPECT_EQ(parsed.answers[0].text->size(), long_path.size() + 3);
}

}  // namespace
}  // namespace lvrd
