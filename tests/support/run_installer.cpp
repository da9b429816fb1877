/*
 * Sets up a temporary directory per test, runs the installer binary in it with stdin from
 * /dev/null and stdout and stderr captured to files there, then reads back the exit status, those
 * files and the installer's transcript. Run chains AnswersEnvironment, Spawn and Finish; Start
 * stops after Spawn so a test can act on the pid before calling Finish itself. Spawn briefly
 * changes the working directory of the whole test process. OpenedDialogs and OpenedText read
 * transcript lines by string matching, so they depend on the exact key order and spacing the
 * installer writes.
 */
#include "tests/support/run_installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/text_files.h"

extern char** environ;

namespace lvrd::testing {
namespace fs = std::filesystem;

InstallerSandbox::InstallerSandbox() {
  std::string pattern = (fs::temp_directory_path() / "lvrd-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, hence the writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directory(DriveC());
}

InstallerSandbox::~InstallerSandbox() {
  // The error_code overloads keep the destructor from throwing; permission fixing stops at the
  // first error.
  std::error_code error;
  // A test may leave read-only directories behind; make them removable.
  for (auto it = fs::recursive_directory_iterator(root_, error); !error && it != fs::end(it);
       it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root_, error);
}

void InstallerSandbox::WriteFile(const std::string& relative, const std::string& content,
                                 bool executable) {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  // Overwrites any existing file; the executable bit is added for the owner only.
  std::ofstream(path, std::ios::binary) << content;
  if (executable) fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

std::string InstallerSandbox::ReadFile(const std::string& relative) const { return ReadWholeFile(Path(relative)); }

bool InstallerSandbox::Exists(const std::string& relative) const {
  std::error_code error;
  // symlink_status makes a dangling symlink count as existing.
  return fs::exists(fs::symlink_status(Path(relative), error));
}

void InstallerSandbox::WriteRecordingBatch(int status) {
  // The script truncates batch-args beside itself, writes one line per argument and exits with
  // status: a status of 3 ends it with "exit 3".
  WriteFile("copy_lvrd",
            "#!/bin/sh\n"
            ": > \"$(dirname \"$0\")/batch-args\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/batch-args\"; done\n"
            "exit " + std::to_string(status) + "\n",
            true);
}

std::map<std::string, std::string> InstallerSandbox::AnswersEnvironment(
    const std::string& answers, std::map<std::string, std::string> env) {
  WriteFile("answers.txt", answers);
  std::map<std::string, std::string> full = {
      {"LVRD_UI", "answers"},
      {"LVRD_ANSWERS", Path("answers.txt")},
      {"LVRD_TRANSCRIPT", Path("transcript.jsonl")},
      {"LVRD_DRIVE_C", DriveC()},
      {"LC_ALL", "ja_JP.UTF-8"},
      {"HOME", Root()},
  };
  // Caller entries override the defaults by name; an empty value is then dropped by Spawn, so
  // passing {"LC_ALL", ""} runs with no LC_ALL at all.
  for (auto& [name, value] : env) full[name] = value;
  return full;
}

InstallerRun InstallerSandbox::Run(const std::string& answers, std::map<std::string, std::string> env) {
  return Finish(Spawn({}, AnswersEnvironment(answers, std::move(env))));
}

pid_t InstallerSandbox::Start(const std::string& answers, std::map<std::string, std::string> env) {
  return Spawn({}, AnswersEnvironment(answers, std::move(env)));
}

InstallerRun InstallerSandbox::RunRaw(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env) {
  return Finish(Spawn(args, env));
}

pid_t InstallerSandbox::Spawn(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env) {
  std::error_code ignored;
  // A transcript left by an earlier run would otherwise be read back by Finish.
  fs::remove(Path("transcript.jsonl"), ignored);
  std::vector<std::string> storage;
  const char* path = std::getenv("PATH");
  // PATH comes from the test process unless env names one.
  if (!env.count("PATH")) storage.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  for (const auto& [name, value] : env)
    if (!value.empty()) storage.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : storage) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_storage = {LVRD_INSTALL_BINARY};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin is /dev/null so any read of a prompt gets end of file; the output files are truncated
  // for each run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string out_path = Path("stdout.txt"), err_path = Path("stderr.txt");
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The installer runs its batch from the current directory.
  char saved[4096];
  if (!getcwd(saved, sizeof saved)) saved[0] = '\0';
  if (chdir(Root().c_str()) != 0) throw std::runtime_error("chdir failed");
  pid_t pid;
  // The child inherits the current directory at spawn, so it is Root() only for this call and is
  // restored before any spawn error is thrown.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  if (saved[0] && chdir(saved) != 0) throw std::runtime_error("chdir back failed");
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
  return pid;
}

InstallerRun InstallerSandbox::Finish(pid_t pid, int seconds) {
  InstallerRun run;
  int wait_status = 0;
  // With a time limit, poll every 10 ms; past the deadline the child is killed and the blocking
  // wait below reaps it.
  if (seconds > 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        run.hung = true;
        kill(pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Blocks only when there was no limit or the child was killed, retrying on EINTR.
  while ((seconds == 0 || run.hung) && waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal becomes 128 plus the signal, so a killed hung run reports 137.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.stdout_text = ReadWholeFile(Path("stdout.txt"));
  run.stderr_text = ReadWholeFile(Path("stderr.txt"));
  run.transcript = NonEmptyLines(ReadWholeFile(Path("transcript.jsonl")));
  // The records that frame every run, kept apart from its events.
  if (!run.transcript.empty() && run.transcript.front().rfind("{\"event\":\"start\"", 0) == 0) {
    run.start = run.transcript.front();
    run.transcript.erase(run.transcript.begin());
  }
  if (!run.transcript.empty() && run.transcript.back().rfind("{\"event\":\"end\"", 0) == 0) {
    run.end = run.transcript.back();
    run.transcript.pop_back();
  }
  return run;
}

std::vector<int> OpenedDialogs(const std::vector<std::string>& transcript) {
  std::vector<int> ids;
  for (const std::string& line : transcript) {
    if (line.find("\"event\":\"open\"") == std::string::npos) continue;
    size_t at = line.find("\"idd\":");
    // atoi stops at the comma: "idd":131, gives 131.
    if (at != std::string::npos) ids.push_back(std::atoi(line.c_str() + at + 6));
  }
  return ids;
}

std::string OpenedText(const std::vector<std::string>& transcript, int idd, int nth) {
  // The trailing comma keeps idd 13 from matching a line for 131.
  std::string marker = "\"event\":\"open\",\"idd\":" + std::to_string(idd) + ",";
  for (const std::string& line : transcript) {
    // nth counts matching lines from 0; each earlier match only decrements it.
    if (line.find(marker) == std::string::npos || nth-- > 0) continue;
    size_t at = line.find("\"text\":\"");
    if (at == std::string::npos) return {};
    std::string out;
    for (size_t i = at + 8; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        char c = line[++i];
        // Undoes \n, \t and \r; any other escaped character is kept as it is, so \" gives a quote.
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      } else {
        out += line[i];
      }
    }
    return out;
  }
  // Returned when fewer than nth + 1 lines match, while a match with no text field gives an empty
  // string.
  return "<no such dialog>";
}

}  // namespace lvrd::testing
