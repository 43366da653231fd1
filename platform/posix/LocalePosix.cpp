#include <clocale>

#include "platform/Locale.h"

namespace platform {

std::string ThousandsSeparator() {
  // LC_NUMERIC of the running locale, as the program has set it from the environment.
  const std::lconv* conventions = std::localeconv();
  if (conventions == nullptr || conventions->thousands_sep == nullptr ||
      conventions->thousands_sep[0] == '\0')
    return ",";
  return conventions->thousands_sep;
}

}  // namespace platform
