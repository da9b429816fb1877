/*
 * Turns the command line into CommandOptions and answers it. A Parser walks the arguments once
 * against the kOptions table, turning each valued option into a variable and value pair plus a
 * `--name=value` entry, and stops at the first usage error, --help or --version. AnswerCommandLine
 * then prints help, version or the error and returns the exit status, or -1 to go ahead.
 * ApplyToEnvironment afterwards sets the pairs with setenv in the order given, so the last of
 * repeated options wins.
 */
#include "platform/framework/command_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framework/host_choice.h"

namespace lvrd {
namespace {

enum class Kind { kHelp, kVersion, kHost, kDrive, kText };

// One row per option, looked up by its long or short name; `name` also supplies the `--name=value`
// form in messages and in `given`.
struct OptionRow {
  const char* name;
  char short_name;  // 0: long form only
  Kind kind;
  // For kDrive the letter is appended, so "LVRD_DRIVE_" becomes "LVRD_DRIVE_C".
  const char* variable;  // for kDrive, the prefix the letter completes
  const char* value_form;
};

constexpr OptionRow kOptions[] = {
    {"help", 'h', Kind::kHelp, nullptr, nullptr},
    {"version", 'V', Kind::kVersion, nullptr, nullptr},
    {"ui", 0, Kind::kHost, "LVRD_UI", "HOST"},
    {"answers", 'a', Kind::kText, "LVRD_ANSWERS", "FILE"},
    {"transcript", 't', Kind::kText, "LVRD_TRANSCRIPT", "FILE"},
    {"record", 'r', Kind::kText, "LVRD_RECORD", "FILE"},
    {"drive", 'd', Kind::kDrive, "LVRD_DRIVE_", "C:DIR[:TYPE]"},
    {"system-dir", 0, Kind::kText, "LVRD_SYSTEM_DIR", "PATH"},
};

const OptionRow* FindLong(const std::string& name) {
  for (const OptionRow& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// Rows with short_name 0 are skipped, so a zero char can never match them.
const OptionRow* FindShort(char name) {
  for (const OptionRow& option : kOptions)
    if (option.short_name && option.short_name == name) return &option;
  return nullptr;
}

// Everything except help and version needs a value, given with '=' or as the next argument.
bool TakesValue(const OptionRow& option) { return option.kind != Kind::kHelp && option.kind != Kind::kVersion; }

class Parser {
 public:
  Parser(const std::vector<std::string>& args, const std::vector<HostEntry>& hosts) : args_(args), hosts_(hosts) {}

  CommandOptions Parse() {
    bool options_ended = false;
    // Stops once the answer is no longer kRun, so the first error, --help or --version settles the
    // result and later arguments are never looked at.
    for (next_ = 0; next_ < args_.size() && result_.answer == CommandOptions::Answer::kRun;) {
      const std::string& arg = args_[next_++];
      // Only options are accepted: a bare word, a lone "-", an empty argument and anything after
      // "--" are all usage errors.
      if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
        Fail("unexpected argument '" + arg + "' (only options are taken)");
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.compare(0, 2, "--") == 0) {
        Long(arg);
      } else {
        Shorts(arg);
      }
    }
    return result_;
  }

 private:
  void Long(const std::string& arg) {
    size_t equals = arg.find('=');
    // For "--answers=a.txt", equals is 9 and name is substr(2, 7) = "answers"; with no '=' the
    // name is the rest of the argument.
    std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionRow* option = FindLong(name);
    if (!option) return Fail("unknown option '--" + name + "'");
    if (!TakesValue(*option)) {
      if (equals != std::string::npos) return Fail("option '--" + name + "' takes no value");
      return Flag(*option);
    }
    if (equals != std::string::npos) return Value(*option, arg.substr(equals + 1));
    // The next argument is taken as the value even when it starts with '-': "--answers --help"
    // sets LVRD_ANSWERS to "--help".
    if (next_ >= args_.size()) return Missing(*option);
    Value(*option, args_[next_++]);
  }

  // -hV, -aFILE, -a FILE, -Va FILE.
  void Shorts(const std::string& arg) {
    for (size_t i = 1; i < arg.size(); ++i) {
      const OptionRow* option = FindShort(arg[i]);
      if (!option) return Fail(std::string("unknown option '-") + arg[i] + "'");
      // Flag always sets kHelp or kVersion, so the first flag in a cluster ends parsing.
      if (!TakesValue(*option)) {
        Flag(*option);
        if (result_.answer != CommandOptions::Answer::kRun) return;
        continue;
      }
      // The rest of the cluster is the value: "-afile" gives "file", while a bare "-a" takes the
      // following argument.
      if (i + 1 < arg.size()) return Value(*option, arg.substr(i + 1));
      if (next_ >= args_.size()) return Missing(*option);
      return Value(*option, args_[next_++]);
    }
  }

  void Flag(const OptionRow& option) {
    result_.answer = option.kind == Kind::kHelp ? CommandOptions::Answer::kHelp : CommandOptions::Answer::kVersion;
  }

  void Value(const OptionRow& option, const std::string& value) {
    // Always spelled in the long form, even when a short option was given, so the transcript
    // records one spelling.
    const std::string given = std::string("--") + option.name + "=" + value;
    std::string variable = option.variable;
    switch (option.kind) {
      case Kind::kHost: {
        bool known = false;
        // A --ui value must name one of the hosts the caller passed; otherwise the error lists the
        // accepted names.
        for (const HostEntry& host : hosts_) known = known || host.name == value;
        if (!known) return Fail("option '" + given + "': unknown host (use " + HostNameList(hosts_) + ")");
        break;
      }
      case Kind::kDrive: {
        // For "--drive=c:/srv/c" the letter is upper-cased to 'C', giving LVRD_DRIVE_C=/srv/c; any
        // ":TYPE" suffix stays inside the value.
        char letter = value.empty() ? 0 : value[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z' || value.size() < 2 || value[1] != ':')
          return Fail("option '" + given + "': not a drive letter, colon and directory (as --drive=C:/srv/c)");
        variable += letter;
        // An empty directory leaves the letter unmapped, as the variable does.
        result_.variables.emplace_back(variable, value.substr(2));
        result_.given.push_back(given);
        return;
      }
      default:
        break;
    }
    // Apart from --drive, an empty value such as "--answers=" counts as a missing value.
    if (value.empty()) return Missing(option);
    result_.variables.emplace_back(variable, value);
    result_.given.push_back(given);
  }

  // Always names the long form and its value form, even when the short option was the one given.
  void Missing(const OptionRow& option) {
    Fail(std::string("option '--") + option.name + "' needs a value (--" + option.name + "=" + option.value_form + ")");
  }

  // Only the last failure's text is kept, but Parse stops at the first one, so that is the failure
  // reported.
  void Fail(const std::string& why) {
    result_.answer = CommandOptions::Answer::kUsageError;
    result_.error = why;
  }

  const std::vector<std::string>& args_;
  const std::vector<HostEntry>& hosts_;
  size_t next_ = 0;
  CommandOptions result_;
};

}  // namespace

CommandOptions ParseCommandOptions(int argc, char** argv, const std::vector<HostEntry>& hosts) {
  std::vector<std::string> args;
  // argv[0] is skipped; a null argv yields no arguments, so the run goes ahead.
  for (int i = 1; argv && i < argc; ++i) args.push_back(argv[i]);
  return Parser(args, hosts).Parse();
}

namespace {

std::string UsageText(const std::string& program, const std::string& summary) {
  return "Usage: " + program + " [OPTION]...\n" + summary +
         "\n"
         "\n"
         "Each option sets the variable named beside it and wins over it.\n"
         "      --ui=HOST            gui, tty, console or answers (LVRD_UI); without\n"
         "                           it: answers when there is an answer file, else\n"
         "                           gui on an X display, else tty or console on a\n"
         "                           terminal\n"
         "  -a, --answers=FILE       replay the answers in FILE, unattended\n"
         "                           (LVRD_ANSWERS)\n"
         "  -t, --transcript=FILE    write what the run shows and does to FILE, as\n"
         "                           JSON Lines (LVRD_TRANSCRIPT)\n"
         "  -r, --record=FILE        write the answers given to FILE, as an answer\n"
         "                           file (LVRD_RECORD)\n"
         "  -d, --drive=C:DIR[:TYPE] map drive letter C to the directory DIR; TYPE\n"
         "                           (fixed, removable, remote, cdrom, ramdisk,\n"
         "                           unknown) overrides its kind (LVRD_DRIVE_C);\n"
         "                           repeat for each letter\n"
         "      --system-dir=PATH    the Windows system directory (LVRD_SYSTEM_DIR)\n"
         "  -h, --help               show this help and exit\n"
         "  -V, --version            show the version and exit\n"
         "\n"
         "Exit status: 0 finished, 1 ended otherwise, 2 no way to show dialogs or a\n"
         "file of the run that cannot be used, 64 a wrong option or malformed answer\n"
         "file, 65 answers that do not match, 66 an unreadable answer file, 74 a\n"
         "failed write, 128+N ended by signal N. The manual page, " +
         program +
         "(1),\n"
         "has the answer file, the transcript and the causes of each end.\n";
}

// Standard output that cannot be written is a failure, as for any output.
int Say(const std::string& text, const std::string& program) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A flush or stream error turns a help or version answer into exit status 74.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(), std::strerror(errno));
  return 74;
}

}  // namespace

int AnswerCommandLine(const CommandOptions& command, const std::string& program, const ProgramAbout& about) {
  switch (command.answer) {
    case CommandOptions::Answer::kRun:
      return -1;
    case CommandOptions::Answer::kHelp:
      return Say(UsageText(program, about.summary), program);
    case CommandOptions::Answer::kVersion:
      return Say((about.name.empty() ? program : about.name) + " " + about.version + "\n" + about.copyright + "\n",
                 program);
    case CommandOptions::Answer::kUsageError:
      break;
  }
  // A usage error writes one line to standard error and returns 64.
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", program.c_str(), command.error.c_str(), program.c_str());
  return 64;
}

void ApplyToEnvironment(const CommandOptions& options) {
  // The third argument 1 overwrites values already in the environment, so an option wins over its
  // variable.
  for (const auto& [variable, value] : options.variables) setenv(variable.c_str(), value.c_str(), 1);
}

}  // namespace lvrd
