// A language service answering the LANGID a test set.
#pragma once

#include "platform/system/language_service.h"

namespace lvrd {

class FakeLanguageService : public LanguageService {
 public:
  explicit FakeLanguageService(LANGID language = 0x0411) : language_(language) {}

  void SetLanguage(LANGID language) { language_ = language; }
  LANGID SystemDefaultLanguage() override { return language_; }

 private:
  LANGID language_;
};

}  // namespace lvrd
