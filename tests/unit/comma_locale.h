// LC_NUMERIC switched to a locale with a decimal comma for one scope, for the
// tests that numbers ignore it.
#ifndef VORN_TESTS_UNIT_COMMA_LOCALE_H
#define VORN_TESTS_UNIT_COMMA_LOCALE_H

#include <clocale>
#include <string>

class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        name_ = name;
        break;
      }
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  // Empty when no such locale is installed.
  const std::string& name() const { return name_; }

 private:
  std::string saved_, name_;
};

#endif
