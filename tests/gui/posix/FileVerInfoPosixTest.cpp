// TFileVerInfo on a file whose POSIX name is no valid UTF-8: the name reaches the file system as
// the bytes it is, at every assignment (the test is gui/FileVerInfoTest.cpp's).

#include <filesystem>
#include <string>

#include "gui/FileVerInfoNames.h"

namespace {

INSTANTIATE_TEST_SUITE_P(PosixBytes, FileVerInfoNameTest,
                         ::testing::Values(FileVerInfoName{
                             "NotUtf8", std::filesystem::path(std::string("\x95\x5C setup.exe"))}),
                         FileVerInfoNameCase);

}  // namespace
