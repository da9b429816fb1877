// The console host as a person with a screen reader, a dumb terminal or a
// serial console meets it: the real installer on a pseudo-terminal, answered
// line by line.
#include <iconv.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"
#include "tests/support/run_installer.h"
#include "tests/support/text_files.h"

namespace {

namespace fs = std::filesystem;
using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;
using lvrd::testing::OpenedDialogs;
using lvrd::testing::PtySession;

const char kChoose[] = "番号を選んでください";
const char kEnterText[] = "入力してください";

// The sample media: copy_lvrd and the product beside the installer.
void CopyMedia(InstallerSandbox& box) {
  fs::copy(LVRD_BINARY_DIR "/media/copy_lvrd", box.Path("copy_lvrd"));
  fs::copy(LVRD_BINARY_DIR "/media/product", box.Path("product"), fs::copy_options::recursive);
}

// The sample media in a sandbox, and the installer on a pty in it.
class Console : public ::testing::Test {
 protected:
  void Start(std::map<std::string, std::string> env = {}) {
    CopyMedia(box_);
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
  // Full-width letters and digits are written as ASCII, which a reader
  // speaks as a word and a number rather than letter by letter.
  EXPECT_NE(out.find("【インストール】\nLumivardバージョン1.0のインストールを行います。\n"
                     "  1) 了解（既定）\n  2) ｷｬﾝｾﾙ\n"),
            std::string::npos)
      << out;
  for (const char* full_width : {"Ｌ", "ｕ", "ｍ", "１", "０"}) EXPECT_EQ(out.find(full_width), std::string::npos) << full_width;
  // Every dialog after the welcome opens from it: saying so tells nothing.
  EXPECT_EQ(out.find("から開いたダイアログです"), std::string::npos) << out;
  // The path is asked before the buttons are listed, so a number meant for
  // a button cannot be typed where the path goes.
  size_t edit = out.find("入力欄: C:\\Lumivard\n");
  ASSERT_NE(edit, std::string::npos) << out;
  size_t path_prompt = out.find(kEnterText, edit);
  ASSERT_NE(path_prompt, std::string::npos);
  EXPECT_EQ(out.substr(edit, path_prompt - edit).find(") "), std::string::npos) << out.substr(edit);
  EXPECT_NE(out.find("  1) 了解（既定）\n", path_prompt), std::string::npos) << out.substr(path_prompt);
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
  CopyMedia(replay);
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

// A signal ends the run the same way at a dialog and during the batch: a
// hang-up is the terminal going away (129 host_lost), SIGTERM and SIGINT an
// interruption (128 + the signal). Only Ctrl+C typed at a dialog is Esc
// there (tested above): a SIGINT a process sends is not a key.
struct SignalRow {
  int signal_number;
  bool during_batch;
};

class ConsoleSignal : public Console, public ::testing::WithParamInterface<SignalRow> {};

TEST_P(ConsoleSignal, EndsTheRunOneWay) {
  const SignalRow row = GetParam();
  Start();
  box_.WriteFile("copy_lvrd", "#!/bin/sh\necho batch-running\nexec sleep 30\n", true);
  if (row.during_batch) {
    Answer(kChoose, 1, "\n");
    Answer(kEnterText, 1, "\n");
    Answer(kChoose, 2, "\n");
    Answer(kChoose, 3, "\n");
    ASSERT_TRUE(pty_.WaitFor("batch-running")) << pty_.Output();
  } else {
    ASSERT_TRUE(pty_.WaitForCount(kChoose, 1)) << pty_.Output();
  }
  kill(pty_.Pid(), row.signal_number);
  EXPECT_EQ(pty_.Finish(), 128 + row.signal_number) << pty_.Output();
  std::vector<std::string> lines = Transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"event":"end","status":)" + std::to_string(128 + row.signal_number) +
                              R"(,"reason":")" + (row.signal_number == SIGHUP ? "host_lost" : "interrupted") +
                              R"("})");
}

INSTANTIATE_TEST_SUITE_P(AtADialogAndDuringTheBatch, ConsoleSignal,
                         ::testing::Values(SignalRow{SIGTERM, false}, SignalRow{SIGHUP, false},
                                           SignalRow{SIGINT, false}, SignalRow{SIGTERM, true},
                                           SignalRow{SIGHUP, true}, SignalRow{SIGINT, true}));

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
  // Opened by the user from a menu, it says where closing it goes back to.
  ASSERT_TRUE(pty_.WaitFor("【バージョン情報(installer)】\n（「インストール」から開いたダイアログです）\n"))
      << pty_.Output();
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

// The installer with standard input from a pipe fed by `feeder` (a shell
// command), as a script or CI job runs it; the run is stopped after 30 s.
struct PipedRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> transcript;  // start record dropped
};

PipedRun RunPiped(InstallerSandbox& box, const std::string& feeder, std::map<std::string, std::string> env = {}) {
  std::map<std::string, std::string> full = {{"LVRD_UI", "console"},
                                             {"LVRD_DRIVE_C", box.DriveC()},
                                             {"LC_ALL", "ja_JP.UTF-8"},
                                             {"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}};
  for (auto& [name, value] : env) {
    if (value.empty())
      full.erase(name);
    else
      full[name] = value;
  }
  std::string command = "cd '" + box.Root() + "' && " + feeder + " | timeout 30 env -i PATH=\"$PATH\"";
  for (auto& [name, value] : full) command += " " + name + "='" + value + "'";
  command += " '" LVRD_INSTALL_BINARY "' > piped.out 2> piped.err; echo $? > piped.status";
  PipedRun run;
  if (std::system(command.c_str()) != 0) return run;
  run.status = std::atoi(box.ReadFile("piped.status").c_str());
  run.out = box.ReadFile("piped.out");
  run.err = box.ReadFile("piped.err");
  run.transcript = lvrd::testing::NonEmptyLines(box.ReadFile("transcript.jsonl"));
  if (!run.transcript.empty()) run.transcript.erase(run.transcript.begin());
  return run;
}

// A number with blanks around it, or typed full width by an input method,
// is the number; so are the keys. What is still no choice is said as such.
TEST(ConsolePiped, ChoicesWithBlanksOrFullWidthAreTaken) {
  struct Case {
    const char* answer;
    std::vector<int> dialogs;  // opened by answering it on the welcome dialog, then end of input
  } cases[] = {
      {" 1", {102, 105, 130}},       {"1 ", {102, 105, 130}},     {"１", {102, 105, 130}},
      {"\u3000２\u3000", {102, 130}}, {"\t2", {102, 130}},         {"ｍ\\n５", {102, 100, 130}},
      {"1 2", {102, 130}},
  };
  for (const Case& c : cases) {
    InstallerSandbox box;
    PipedRun run = RunPiped(box, std::string("printf '") + c.answer + "\\n'");
    EXPECT_EQ(OpenedDialogs(run.transcript), c.dialogs) << c.answer << "\n" << run.out;
    bool refused = run.out.find("は選べません") != std::string::npos;
    EXPECT_EQ(refused, std::string("1 2") == c.answer) << c.answer << "\n" << run.out;
  }
}

// Bytes that are no UTF-8 in a typed path would install somewhere else
// than typed: the line is refused with the reason, and asked again.
TEST(ConsolePiped, PathWithBytesThatAreNoTextIsRefused) {
  InstallerSandbox box;
  CopyMedia(box);
  PipedRun run = RunPiped(box, R"(printf '\nC:\\L\377\376um\nC:\\Lu\n\n\n\n')");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Echoed like any line read from a pipe, then refused.
  EXPECT_NE(run.out.find("のまま）: C:\\L??um\n入力に UTF-8 の文字でないバイトがあります（「C:\\L??um」 の ? の所）。この行は使いません。\n"
                         "入力してください"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(box.Path("drive/Lu/zelenv")));
  EXPECT_FALSE(fs::exists(box.Path("drive/Lum")));
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 105, 132, 106}));
}

// A control character in a typed path (a dumb terminal's arrow keys and
// Backspace leave theirs) is no part of the name: the line is refused with
// the reason, echoed with a '?' for it, and asked again; nothing is
// dropped from it unseen.
TEST(ConsolePiped, PathWithControlCharactersIsRefused) {
  struct Case {
    const char* typed;  // printf's notation
    const char* shown;
  } cases[] = {
      {"C:\\\\Foo\\000Bar", "C:\\Foo?Bar"}, {"C:\\\\Foo\\001Bar", "C:\\Foo?Bar"},
      {"C:\\\\Foo\\tBar", "C:\\Foo?Bar"},   {"C:\\\\Foo\\010Bar", "C:\\Foo?Bar"},
      {"C:\\\\Foo\\033Bar", "C:\\Foo?Bar"}, {"C:\\\\Foo\\177Bar", "C:\\Foo?Bar"},
      {"C:\\\\Foo\\rBar", "C:\\Foo?Bar"},   {"C:\\\\Foo\\302\\233Bar", "C:\\Foo?Bar"},
      {"C:\\\\Lumivrd\\033[D\\033[Da", "C:\\Lumivrd?[D?[Da"},
  };
  for (const Case& c : cases) {
    InstallerSandbox box;
    CopyMedia(box);
    PipedRun run = RunPiped(box, std::string("printf '\\n") + c.typed + "\\nC:\\\\Lu\\n\\n\\n\\n'");
    EXPECT_EQ(run.status, 0) << c.typed << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(std::string("のまま）: ") + c.shown + "\n入力に制御文字があります（「" + c.shown +
                           "」 の ? の所）。この行は使いません。\n入力してください"),
              std::string::npos)
        << c.typed << "\n" << run.out;
    EXPECT_TRUE(fs::exists(box.Path("drive/Lu/zelenv"))) << c.typed;
    EXPECT_EQ(std::distance(fs::directory_iterator(box.DriveC()), fs::directory_iterator()), 1) << c.typed;
  }
}

// A line is refused only beyond 4,096 bytes, as the refusal says.
TEST(ConsolePiped, LineOfExactlyTheLimitIsTaken) {
  for (int bytes : {4096, 4097}) {
    InstallerSandbox box;
    PipedRun run = RunPiped(box, "(printf '\\nC:\\\\'; head -c " + std::to_string(bytes - 3) +
                                     " /dev/zero | tr '\\0' a; printf '\\n\\n')");
    bool refused = run.out.find("入力が長すぎます（4096 バイトまで）。") != std::string::npos;
    EXPECT_EQ(refused, bytes > 4096) << bytes << "\n" << run.out.substr(0, 2000);
    // Taken, the path is the program's to refuse as too long.
    std::vector<int> opened = OpenedDialogs(run.transcript);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), 132), bytes > 4096 ? 0 : 1) << bytes;
  }
}

// A log of a piped run holds the answers beside the questions.
TEST(ConsolePiped, AnswersReadArePrintedAfterTheirQuestion) {
  InstallerSandbox box;
  PipedRun run = RunPiped(box, R"(printf '\nC:\\Elsewhere\n2\n')");
  EXPECT_NE(run.out.find("のまま）: C:\\Elsewhere\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("でキーの一覧）: 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("でキーの一覧）: \n"), std::string::npos) << run.out;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 105, 130}));
}

// Input that answers a stop the same way for ever (Enter on "the directory
// exists") ends the run with a reason a script reads, within a few rounds.
TEST(ConsolePiped, InputGoingRoundInCirclesEndsTheRun) {
  struct Case {
    const char* feeder;
    size_t most_output;
  } cases[] = {
      {"yes ''", 20000}, {"yes x", 20000}, {"yes m", 20000},
      // Never the same line twice: ended after 500 answers.
      {"seq 3 1000000", 400000},
      // No line break ever: each 4 KiB refused is an answer.
      {"cat /dev/zero", 20000}, {"yes | tr -d '\\n'", 20000},
  };
  for (auto [feeder, most_output] : cases) {
    InstallerSandbox box;
    fs::create_directories(box.Path("drive/Lumivard"));
    PipedRun run = RunPiped(box, feeder);
    EXPECT_EQ(run.status, 2) << feeder << "\n" << run.err;
    ASSERT_FALSE(run.transcript.empty()) << feeder;
    const std::string& end = run.transcript.back();
    EXPECT_EQ(end.rfind(R"({"event":"end","status":2,"reason":"input_loop",)", 0), 0u) << feeder << " " << end;
    // Looping at the directory prompt, the run had met the directory that is
    // there: that is its cause; at the welcome, nothing had steered it yet.
    bool at_prompt = end.find(R"("idd":105)") != std::string::npos;
    EXPECT_EQ(end.find(R"("cause":"directory_exists")") != std::string::npos, at_prompt) << feeder << " " << end;
    EXPECT_TRUE(at_prompt || end.find(R"("idd":102)") != std::string::npos) << feeder << " " << end;
    EXPECT_LT(run.out.size(), most_output) << feeder;
    EXPECT_NE(run.err.find("standard input is not a terminal"), std::string::npos) << run.err;
  }
}

// A locale whose character set has no Japanese (the C locale's ASCII) gets
// nothing but ASCII: '?' for what it lacks, and one line saying why.
TEST(ConsolePiped, AsciiLocaleGetsAsciiOnly) {
  InstallerSandbox box;
  PipedRun run = RunPiped(box, "printf '\\n'", {{"LC_ALL", ""}, {"LANG", "C"}});
  EXPECT_EQ(run.status, 1) << run.err;
  for (unsigned char c : run.out) {
    ASSERT_LT(c, 0x80) << run.out;
  }
  EXPECT_EQ(run.out.rfind("lvrd_install: the terminal's character set (ANSI_X3.4-1968) has no Japanese", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("LANG=ja_JP.UTF-8"), std::string::npos);
  EXPECT_NE(run.out.find("Lumivard?????1.0"), std::string::npos) << run.out;
  // The transcript is UTF-8 whatever the terminal.
  ASSERT_FALSE(run.transcript.empty());
  EXPECT_NE(run.transcript.front().find("インストール"), std::string::npos);
}

// The same rule in the full-screen host: the screen is ASCII, and the line
// saying why comes once the screen is the shell's again.
TEST(ConsoleLocale, FullScreenHostInAsciiLocaleWritesAsciiOnly) {
  InstallerSandbox box;
  PtySession pty;
  pty.Start(LVRD_INSTALL_BINARY, box.Root(),
            {{"LVRD_UI", "tty"}, {"TERM", "xterm"}, {"LANG", "C"}, {"LVRD_DRIVE_C", box.DriveC()},
             {"LVRD_TRANSCRIPT", box.Path("t.jsonl")},
             {"LSAN_OPTIONS", "suppressions=" LVRD_SOURCE_DIR "/tests/tty/lsan_suppressions.txt"}});
  ASSERT_TRUE(pty.WaitFor("??")) << pty.Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty.Type("\x1b");  // the welcome: Esc
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pty.Type("\r");    // the abort notice
  EXPECT_EQ(pty.Finish(), 1) << pty.Output();
  EXPECT_EQ(OpenedDialogs(lvrd::testing::NonEmptyLines(box.ReadFile("t.jsonl"))), (std::vector<int>{102, 130}));
  for (unsigned char c : pty.Output()) {
    ASSERT_LT(c, 0x80) << pty.Output();
  }
  EXPECT_NE(pty.Output().find("has no Japanese, so each character it lacks is shown as ?"), std::string::npos)
      << pty.Output();
}

// `lvrd_install | tee log` at a dumb terminal: input is a terminal, so the
// user answers there, and the log gets the same lines.
TEST_F(Console, OutputToAPipeWithInputAtATerminal) {
  box_.WriteFile("tee_run", "#!/bin/sh\n'" LVRD_INSTALL_BINARY "' | tee log\n", true);
  PtySession pty;
  pty.Start(box_.Path("tee_run"), box_.Root(),
            {{"LVRD_DRIVE_C", box_.DriveC()}, {"LC_ALL", "ja_JP.UTF-8"}, {"TERM", "dumb"},
             {"LVRD_TRANSCRIPT", box_.Path("t.jsonl")}});
  ASSERT_TRUE(pty.WaitFor(kChoose)) << pty.Output();
  pty.Type("2\n");
  ASSERT_TRUE(pty.WaitForCount(kChoose, 2)) << pty.Output();
  pty.Type("\n");
  EXPECT_EQ(pty.Finish(), 0) << pty.Output();  // tee's status
  EXPECT_NE(box_.ReadFile("t.jsonl").find(R"("host":"console")"), std::string::npos);
  EXPECT_NE(box_.ReadFile("log").find("【インストール中止】"), std::string::npos) << box_.ReadFile("log");
}

// With neither a terminal nor a display nor an answer file, the message
// says what is missing.
TEST(ConsoleInput, NoHostSaysWhatIsMissing) {
  InstallerSandbox box;
  PipedRun run = RunPiped(box, "true", {{"LVRD_UI", ""}, {"DISPLAY", ""}});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("standard input is not a terminal"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no X display"), std::string::npos) << run.err;
}

// Ctrl+C at the terminal while the batch runs reaches the batch (it holds
// the terminal) and ends the run as a SIGINT sent to the installer does.
TEST_F(Console, CtrlCDuringTheBatchEndsAsInterrupted) {
  Start();
  box_.WriteFile("copy_lvrd", "#!/bin/sh\necho batch-running\nexec sleep 30\n", true);
  Answer(kChoose, 1, "\n");
  Answer(kEnterText, 1, "\n");
  Answer(kChoose, 2, "\n");
  Answer(kChoose, 3, "\n");
  ASSERT_TRUE(pty_.WaitFor("batch-running")) << pty_.Output();
  pty_.Type("\x03");
  EXPECT_EQ(pty_.Finish(), 130) << pty_.Output();
  std::vector<std::string> lines = Transcript();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":130})");
  EXPECT_EQ(lines.back(), R"({"event":"end","status":130,"reason":"interrupted"})");
  EXPECT_EQ(pty_.Output().find("バッチコマンドでエラー"), std::string::npos) << pty_.Output();
}

// Keys a screen reader would not say ("?" alone) are named in words: each
// key of the prompt and of the key list gives espeak-ng something to say.
TEST_F(Console, EveryKeyIsSpoken) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
  Start();
  Answer(kChoose, 1, "?\n");
  ASSERT_TRUE(pty_.WaitFor("Ctrl+D")) << pty_.Output();
  ASSERT_TRUE(pty_.WaitForCount(kChoose, 2)) << pty_.Output();
  const std::string out = pty_.Output();
  std::vector<std::string> keys;
  // In the prompt: "…（Enter で 1、<key> でキーの一覧）".
  size_t list = out.find("でキーの一覧）");
  size_t comma = out.rfind("、", list);
  ASSERT_TRUE(list != std::string::npos && comma != std::string::npos) << out;
  keys.push_back(out.substr(comma + std::string("、").size(), list - comma - std::string("、").size()));
  // In the list: "  <key>  <what it does>".
  std::istringstream lines(out.substr(out.find("キー:\n")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    size_t start = line.find_first_not_of(' ');
    keys.push_back(line.substr(start, line.find("  ", start) - start));
  }
  ASSERT_GE(keys.size(), 6u) << out;
  for (const std::string& key : keys) {
    box_.WriteFile("key.txt", key);
    std::string command = "espeak-ng -v ja -q -x -f '" + box_.Path("key.txt") + "' > '" + box_.Path("spoken.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(box_.ReadFile("spoken.txt").find_first_not_of(" \n"), std::string::npos) << "not spoken: " << key;
  }
  pty_.Type("\x04");
  Answer(kChoose, 3, "\x04");
  pty_.Finish();
}

}  // namespace
