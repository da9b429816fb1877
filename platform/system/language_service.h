// The system default language behind GetSystemDefaultLangID.
//
//   LanguageService
//    +- LocaleLanguageService   LC_ALL / LC_MESSAGES / LANG, then locale files
//    +- FakeLanguageService     a LANGID set by a test (fakes/)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"
#include "platform/system/environment.h"

namespace lvrd {

class LanguageService {
 public:
  virtual ~LanguageService() = default;

  // The LANGID of the system's default language; 0 when it is not known.
  virtual LANGID SystemDefaultLanguage() = 0;
};

// LANGID of a locale name `language[_territory][.codeset][@modifier]`:
// C and POSIX are US English, a language alone its main territory, a name
// not in the table 0x0000. The name is parsed, never handed to setlocale.
LANGID LanguageFromLocaleName(std::string_view locale);

// The value of the `LANG=` line of a locale file (/etc/default/locale,
// /etc/locale.conf), quotes removed; null when there is none or it is empty.
std::optional<std::string> LangFromLocaleFile(std::string_view text);

class LocaleLanguageService : public LanguageService {
 public:
  // `locale_files` are read in order when no variable names a locale.
  explicit LocaleLanguageService(
      Environment environment,
      std::vector<std::string> locale_files = {"/etc/default/locale", "/etc/locale.conf"})
      : environment_(std::move(environment)), locale_files_(std::move(locale_files)) {}

  LANGID SystemDefaultLanguage() override;

 private:
  Environment environment_;
  std::vector<std::string> locale_files_;
};

}  // namespace lvrd
