#pragma once
// The hexadecimal digits of a digest text: single bytes "0"-"9", "a"-"f", "A"-"F".

#include "digest/HashKind.h"

namespace analysis {

using digest::IsHexDigit;

}  // namespace analysis
