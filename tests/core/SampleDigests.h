#pragma once
// The MD5 digest texts that the checksum tests write into lines and files and expect back: one
// in lower case and the same in upper case, and two others.

#include <string>

inline const std::string kDigest = "0123456789abcdef0123456789abcdef";
inline const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF";
inline const std::string kOther = "fedcba9876543210fedcba9876543210";
inline const std::string kThird = "00112233445566778899aabbccddeeff";
