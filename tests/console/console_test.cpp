// The console host as a person with a screen reader, a dumb terminal or a
// serial console meets it: the real installer on a pseudo-terminal, answered
// line by line.
#include <iconv.h>
#include <signal.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"
#include "tests/support/run_installer.h"

namespace {

namespace fs = std::filesystem;
using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;
using lvrd::testing::OpenedDialogs;
using lvrd::testing::PtySession;

const char kChoose[] = "番号を選んでください";
const char kEnterText[] = "入力してください";

// The sample media in a sandbox, and the installer on a pty in it.
class Console : public ::testing::Test {
 protected:
  void Start(std::map<std::string, std::string> env = {}) {
    fs::copy(LVRD_BINARY_DIR "/media/copy_lvrd", box_.Path("copy_lvrd"));
    fs::copy(LVRD_BINARY_DIR "/media/product", box_.Path("product"), fs::copy_options::recursive);
    std::map<std::string, std::string> full = {
        {"LVRD_UI", "console"},
        {"LVRD_DRIVE_C", box_.DriveC()},
        {"LC_ALL", "ja_JP.UTF-8"},
        {"TERM", "dumb"},
        {"LVRD_TRANSCRIPT", box_.Path("transcript.jsonl")},
        {"LVRD_RECORD", box_.Path("record.txt")},
    };
    for (auto& [name, value] : env) {
      if (value.empty())
        full.erase(name);
      else
        full[name] = value;
    }
    pty_.Start(LVRD_INSTALL_BINARY, box_.Root(), full);
  }
  // Waits for the n-th prompt of a kind (counting from 1), then answers it.
  void Answer(const std::string& prompt, int nth, const std::string& line) {
    ASSERT_TRUE(pty_.WaitForCount(prompt, nth)) << "no prompt #" << nth << ": " << prompt << "\n" << pty_.Output();
    pty_.Type(line);
  }
  std::vector<std::string> Transcript() {
    std::vector<std::string> lines;
    std::istringstream in(box_.ReadFile("transcript.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!lines.empty()) lines.erase(lines.begin());  // the start record names the host
    return lines;
  }

  InstallerSandbox box_;
  PtySession pty_;
};

TEST_F(Console, InstallsByEnterAlone) {
  Start();
  Answer(kChoose, 1, "\n");      // welcome
  Answer(kEnterText, 1, "\n");   // directory: keep C:\Lumivard
  Answer(kChoose, 2, "\n");      // directory: OK
  Answer(kChoose, 3, "\n");      // copy_lvrd is started
  Answer(kChoose, 4, "\n");      // finished
  EXPECT_EQ(pty_.Finish(), 0) << pty_.Output();
  EXPECT_EQ(OpenedDialogs(Transcript()), (std::vector<int>{102, 105, 132, 106}));
  EXPECT_TRUE(fs::exists(box_.Path("drive/Lumivard/lumivard")));
  // The batch's own output passes through as lines.
  EXPECT_NE(pty_.Output().find("copy_lvrd: Lumivard 1.0 copied to"), std::string::npos);
  // A screen reader gets text only: no escape sequence, carriage return or
  // bell, nothing but newlines below 0x20.
  for (unsigned char c : pty_.Output()) {
    EXPECT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c);
    if (c < 0x20 && c != '\n') break;
  }
  // Each dialog says what it is, its texts, and its buttons as choices.
  const std::string& out = pty_.Output();
  EXPECT_NE(out.find("【インストール】\nＬｕｍｉｖａｒｄバージョン１.０のインストールを行います。\n"
                     "  1) 了解（既定）\n  2) ｷｬﾝｾﾙ\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("（「インストール」から開いたダイアログです）"), std::string::npos);
  EXPECT_NE(out.find("入力欄: C:\\Lumivard\n"), std::string::npos);
}

TEST_F(Console, TypedJapanesePathAndItsRecordReplays) {
  Start();
  Answer(kChoose, 1, "\n");
  Answer(kEnterText, 1, "C:\\日本語\n");
  Answer(kChoose, 2, "1\n");
  Answer(kChoose, 3, "\n");
  Answer(kChoose, 4, "\n");
  EXPECT_EQ(pty_.Finish(), 0) << pty_.Output();
  EXPECT_TRUE(fs::exists(box_.Path("drive/日本語/zelenv")));
  std::vector<std::string> keyed = Transcript();

  // The record replays to the same transcript on a fresh drive.
  std::string record = box_.ReadFile("record.txt");
  EXPECT_NE(record.find("105 ok=C:\\日本語\n"), std::string::npos) << record;
  InstallerSandbox replay;
  fs::copy(LVRD_BINARY_DIR "/media/copy_lvrd", replay.Path("copy_lvrd"));
  fs::copy(LVRD_BINARY_DIR "/media/product", replay.Path("product"), fs::copy_options::recursive);
  InstallerRun run = replay.Run(record);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  std::vector<std::string> replayed = run.transcript;
  replayed.push_back(run.end);
  // Commands name the drive's directory alike: both runs install into C:.
  EXPECT_EQ(replayed, keyed);
}

// In a Japanese locale that is not UTF-8 (EUC-JP here) every line is
// written in the locale's bytes, and a path typed in them installs there.
TEST_F(Console, WritesAndReadsTheLocalesOwnCharacterSet) {
  std::string locales = box_.Path("locales");
  fs::create_directory(locales);
  if (std::system(("localedef -c -i ja_JP -f EUC-JP '" + locales + "/ja_JP.EUC-JP' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make ja_JP.EUC-JP here";
  auto euc = [](const std::string& utf8) {
    iconv_t to_euc = iconv_open("EUC-JP", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size(), out_left = out.size();
    char* target = out.data();
    iconv(to_euc, &in, &in_left, &target, &out_left);
    iconv_close(to_euc);
    out.resize(out.size() - out_left);
    return out;
  };
  Start({{"LC_ALL", ""}, {"LOCPATH", locales}, {"LANG", "ja_JP.EUC-JP"}});
  Answer(euc(kChoose), 1, "\n");
  Answer(euc(kEnterText), 1, euc("C:\\日本語") + "\n");
  Answer(euc(kChoose), 2, "\n");
  Answer(euc(kChoose), 3, "\n");
  Answer(euc(kChoose), 4, "\n");
  EXPECT_EQ(pty_.Finish(), 0) << pty_.Output();
  EXPECT_NE(pty_.Output().find(euc("【インストール】\n")), std::string::npos);
  EXPECT_EQ(pty_.Output().find("【インストール】"), std::string::npos) << "no UTF-8 on an EUC-JP terminal";
  EXPECT_TRUE(fs::exists(box_.Path("drive/日本語/zelenv")));
}

// Ctrl+C is Esc and end of input the close box, on each kind of dialog.
TEST_F(Console, CtrlCIsEscapeAndEndOfInputIsTheCloseBox) {
  Start();
  Answer(kChoose, 1, "\x03");       // welcome: Esc
  Answer(kChoose, 2, "\x04");       // abort notice: close box
  EXPECT_EQ(pty_.Finish(), 1) << pty_.Output();
  EXPECT_EQ(Transcript(), (std::vector<std::string>{
                              R"({"event":"open","idd":102,"caption":"インストール"})",
                              R"({"event":"open","idd":130,"caption":"インストール中止","text":""})",
                              R"({"event":"close","idd":130,"result":2})",
                              R"({"event":"close","idd":102,"result":2})",
                              R"({"event":"end","status":1,"reason":"cancelled"})",
                          }));
  EXPECT_EQ(box_.ReadFile("record.txt"), "# Recorded by lvrd_install; replay with LVRD_ANSWERS=FILE.\n"
                                            "102 esc\n130 close\n");
}

// A hang-up is the terminal going away: the end record says host_lost, and
// the status is 128 + SIGHUP.
TEST_F(Console, HangUpEndsWithHostLost) {
  Start();
  ASSERT_TRUE(pty_.WaitForCount(kChoose, 1)) << pty_.Output();
  kill(pty_.Pid(), SIGHUP);
  EXPECT_EQ(pty_.Finish(), 128 + SIGHUP) << pty_.Output();
  std::vector<std::string> lines = Transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"event":"end","status":129,"reason":"host_lost"})");
}

TEST_F(Console, CtrlCAndEndOfInputAtTheDirectoryPrompt) {
  Start();
  Answer(kChoose, 1, "\n");
  Answer(kEnterText, 1, "\x04");    // end of input while asked for the path: the close box
  Answer(kChoose, 2, "\x03");       // the abort notice: Esc
  EXPECT_EQ(pty_.Finish(), 1) << pty_.Output();
  std::vector<std::string> lines = Transcript();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), R"({"event":"end","status":1,"reason":"release_notes"})");
  EXPECT_NE(box_.ReadFile("record.txt").find("105 close=C:\\Lumivard\n130 esc\n"), std::string::npos);
}

TEST_F(Console, AboutFromTheSystemMenu) {
  Start();
  Answer(kChoose, 1, "m\n");
  ASSERT_TRUE(pty_.WaitFor("システムメニュー:")) << pty_.Output();
  ASSERT_TRUE(pty_.WaitFor("項目の番号")) << pty_.Output();
  // The items, numbered; what the console cannot do is marked.
  EXPECT_NE(pty_.Output().find("  2) 移動（使用不可）\n"), std::string::npos) << pty_.Output();
  EXPECT_NE(pty_.Output().find("  5) バージョン情報(lvrd_install) \n"), std::string::npos) << pty_.Output();
  pty_.Type("5\n");
  ASSERT_TRUE(pty_.WaitFor("【バージョン情報(installer)】")) << pty_.Output();
  Answer(kChoose, 2, "\n");        // About: OK
  // Back at the welcome dialog, shown again.
  Answer(kChoose, 3, "2\n");       // cancel
  Answer(kChoose, 4, "\n");
  EXPECT_EQ(pty_.Finish(), 1) << pty_.Output();
  EXPECT_EQ(OpenedDialogs(Transcript()), (std::vector<int>{102, 100, 130}));
}

// The language caution on a machine that is not Japanese, answered by number.
class ConsoleCaution : public Console {
 protected:
  std::vector<int> RunWith(const std::string& answer) {
    Start({{"LC_ALL", "en_US.UTF-8"}});
    Answer(kChoose, 1, "\n");
    EXPECT_TRUE(pty_.WaitFor("【注意！】")) << pty_.Output();
    Answer(kChoose, 2, answer);
    if (answer == "1\n") Answer(kEnterText, 1, "\x03");  // on to the directory prompt; Esc there
    Answer(kChoose, 3, "\n");                               // the abort notice
    EXPECT_EQ(pty_.Finish(), 1) << pty_.Output();
    return OpenedDialogs(Transcript());
  }
};

TEST_F(ConsoleCaution, AcceptedGoesOn) { EXPECT_EQ(RunWith("1\n"), (std::vector<int>{102, 131, 105, 130})); }

TEST_F(ConsoleCaution, RefusedStops) { EXPECT_EQ(RunWith("2\n"), (std::vector<int>{102, 131, 130})); }

// Not a number, a line too long, then help: each is answered and asked again.
TEST_F(Console, UnknownAndOverlongInputIsAskedAgain) {
  Start();
  Answer(kChoose, 1, "abc\n");
  ASSERT_TRUE(pty_.WaitFor("「abc」は選べません。")) << pty_.Output();
  Answer(kChoose, 2, "?\n");
  ASSERT_TRUE(pty_.WaitFor("Ctrl+D")) << pty_.Output();
  Answer(kChoose, 3, std::string(10000, 'x') + "\n");
  Answer(kChoose, 4, "9\n");
  ASSERT_TRUE(pty_.WaitFor("「9」は選べません。")) << pty_.Output();
  Answer(kChoose, 5, "2\n");
  Answer(kChoose, 6, "\n");
  EXPECT_EQ(pty_.Finish(), 1) << pty_.Output();
  EXPECT_EQ(OpenedDialogs(Transcript()), (std::vector<int>{102, 130}));
}

// With TERM=dumb (or unset, or unknown) and no display, plain lines are
// chosen without asking; LVRD_UI=tty still refuses such a terminal.
TEST_F(Console, ChosenForTerminalsTheFullScreenCannotDrive) {
  for (const char* term : {"dumb", "", "no-such-terminal"}) {
    InstallerSandbox box;
    PtySession pty;
    std::map<std::string, std::string> env = {
        {"LVRD_DRIVE_C", box.DriveC()}, {"LC_ALL", "ja_JP.UTF-8"}, {"LVRD_TRANSCRIPT", box.Path("t.jsonl")},
        // Under the sanitizers: what ncurses keeps of a terminal it could
        // not set up is no leak of ours.
        {"LSAN_OPTIONS", "suppressions=" LVRD_SOURCE_DIR "/tests/tty/lsan_suppressions.txt"}};
    if (*term) env["TERM"] = term;
    pty.Start(LVRD_INSTALL_BINARY, box.Root(), env);
    EXPECT_TRUE(pty.WaitFor(kChoose)) << term << "\n" << pty.Output();
    pty.Type("\x04");
    EXPECT_TRUE(pty.WaitForCount(kChoose, 2)) << pty.Output();
    pty.Type("\x04");
    EXPECT_EQ(pty.Finish(), 1) << term << pty.Output();
    EXPECT_NE(box.ReadFile("t.jsonl").find(R"("host":"console")"), std::string::npos) << term;

    PtySession refused;
    env["LVRD_UI"] = "tty";
    refused.Start(LVRD_INSTALL_BINARY, box.Root(), env);
    EXPECT_EQ(refused.Finish(), 2) << term << refused.Output();
  }
}

// An input stream that is empty from the start closes every dialog: the run
// ends at once, with no busy loop.
TEST(ConsoleInput, EmptyInputEndsTheRun) {
  InstallerSandbox box;
  InstallerRun run = box.RunRaw({}, {{"LVRD_UI", "console"}, {"LVRD_DRIVE_C", box.DriveC()},
                                     {"LC_ALL", "ja_JP.UTF-8"}, {"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 130}));
  EXPECT_EQ(run.end, R"({"event":"end","status":1,"reason":"cancelled"})");
}

}  // namespace
