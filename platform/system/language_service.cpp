/*
 * Maps a POSIX locale name to a LANGID through a fixed table, and finds the system default by
 * checking LC_ALL, LC_MESSAGES and LANG in that order, then the LANG line of each locale file. The
 * first non-empty variable or file value decides; US English answers when none names a locale.
 */
#include "platform/system/language_service.h"

#include <cctype>

#include "platform/system/environment.h"

namespace lvrd {
namespace {

constexpr LANGID kUsEnglish = 0x0409;

struct KnownLocale {
  std::string_view name;  // language or language_TERRITORY
  LANGID language;
};

// The first row of a language is what the language alone stands for.
constexpr KnownLocale kLocales[] = {
    {"ja_JP", 0x0411}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"de_DE", 0x0407}, {"de_CH", 0x0807},
    {"de_AT", 0x0C07}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"ko_KR", 0x0412}, {"ru_RU", 0x0419}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pl_PL", 0x0415},
    {"sv_SE", 0x041D},
};

std::string Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

LANGID LanguageFromLocaleName(std::string_view locale) {
  // Codeset and modifier are cut at the first `.` or `@`, so `de_DE.UTF-8@euro` looks up as
  // `de_DE` and `C.UTF-8` as C.
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return kUsEnglish;

  auto underscore = name.find('_');
  // Case is normalised, so `JA_jp` looks up as `ja_JP`.
  std::string language(name.substr(0, underscore));
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string wanted = language;
  if (underscore != std::string_view::npos) {
    std::string territory(name.substr(underscore + 1));
    for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    wanted += "_" + territory;
  }
  for (const KnownLocale& known : kLocales) {
    // A full name needs an exact row; a bare language takes the first row of its language, so `en`
    // gives the `en_US` value. An unlisted territory such as `en_IN` does not fall back to its
    // language and gives 0x0000.
    bool same_language = known.name.substr(0, known.name.find('_')) == language;
    if (known.name == wanted || (same_language && wanted == language)) return known.language;
  }
  return 0x0000;
}

std::optional<std::string> LangFromLocaleFile(std::string_view text) {
  std::optional<std::string> lang;
  for (std::string_view line : SplitLines(text)) {
    std::string trimmed = Trimmed(line);
    if (trimmed.rfind("export ", 0) == 0) trimmed = Trimmed(trimmed.substr(7));
    if (trimmed.rfind("LANG=", 0) != 0) continue;
    std::string value = Trimmed(trimmed.substr(5));
    // One pair of matching quotes is stripped: `LANG='C'` gives C, while a lone opening quote is
    // kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // As when the file is sourced, a later line overrides an earlier one.
    lang = value;
  }
  // A last LANG= left empty counts as none even when an earlier line had a value.
  if (!lang || lang->empty()) return std::nullopt;
  return lang;
}

LANGID LocaleLanguageService::SystemDefaultLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = EnvironmentValue(environment_, variable);
    // A set variable decides even when its locale is not in the table: the answer is then 0 and
    // the files are not read.
    if (!value.empty()) return LanguageFromLocaleName(value);
  }
  for (const std::string& path : locale_files_) {
    auto text = ReadSystemFile(path);
    if (!text) continue;
    if (auto lang = LangFromLocaleFile(*text)) return LanguageFromLocaleName(*lang);
  }
  return kUsEnglish;
}

}  // namespace lvrd
