// A base for test fixtures parameterised by MD5 compression kernel: a test file derives its own
// fixture from it and instantiates that for every kernel in kEveryMd5Kernel. SetUp makes MD5Update
// use the test's kernel, or skips the test, saying why, where this processor or build cannot run
// it; TearDown goes back to the kernel chosen for the process.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "digest/Md5Kernel.h"

namespace md5_kernel {
// Failure messages name the kernel rather than dumping its bytes.
inline void PrintTo(Kernel kernel, std::ostream* out) {
  *out << Name(kernel);
}
}  // namespace md5_kernel

class Md5KernelFixture : public testing::TestWithParam<md5_kernel::Kernel> {
 protected:
  void SetUp() override {
    if (!md5_kernel::Supported(GetParam())) {
      GTEST_SKIP() << "the " << md5_kernel::Name(GetParam()) << " kernel cannot run here: "
                   << (SUMVERA_MD5_AVX512_KERNEL
                           ? "this processor or its OS lacks AVX-512F/AVX-512VL"
                           : "this build has no AVX-512 kernel");
    }
    ASSERT_TRUE(md5_kernel::Use(GetParam()));
    ASSERT_EQ(md5_kernel::Active(), GetParam());
  }
  void TearDown() override { md5_kernel::UseSelected(); }
};

inline std::string KernelTestName(const testing::TestParamInfo<md5_kernel::Kernel>& info) {
  return md5_kernel::Name(info.param);
}

inline const auto kEveryMd5Kernel =
    testing::Values(md5_kernel::Kernel::kScalar, md5_kernel::Kernel::kAvx512);
