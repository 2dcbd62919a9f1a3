// SPDX-License-Identifier: MIT
// The system's text for an error number, in English whatever the locale
// the run was started in: strerror_l in the C locale.
#include <locale.h>
#include <string.h>

#include <string>

#include "platform/io_result.h"

namespace nicktool {

namespace {

// The C locale, made once and kept for the run; 0 where it cannot be made.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale;
}

}  // namespace

std::string SystemErrorText(const IoError& error) {
  if (error.code == 0) return std::string(IoFaultWords(error.fault));
  const locale_t c_locale = CLocale();
  const char* text = c_locale == locale_t{}
                         ? nullptr
                         : strerror_l(static_cast<int>(error.code), c_locale);
  if (text == nullptr || *text == '\0') {
    return "error " + std::to_string(error.code);
  }
  return text;
}

}  // namespace nicktool
