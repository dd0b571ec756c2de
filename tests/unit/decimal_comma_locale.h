// For tests that numbers ignore the host's locale: switches LC_NUMERIC to one
// whose decimal point is a comma, and back again.
#ifndef VORN_TESTS_UNIT_DECIMAL_COMMA_LOCALE_H
#define VORN_TESTS_UNIT_DECIMAL_COMMA_LOCALE_H

#include <clocale>
#include <string>

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        active_ = true;
        return;
      }
  }
  ~DecimalCommaLocale() { Restore(); }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // False when no such locale is installed (the test then skips).
  bool Active() const { return active_; }
  // Back to the former locale, before checking results with the test
  // framework's own formatting.
  void Restore() {
    if (active_) std::setlocale(LC_NUMERIC, saved_.c_str());
    active_ = false;
  }

 private:
  std::string saved_;
  bool active_ = false;
};

#endif
