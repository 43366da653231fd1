// Arbitrary bytes as a signature file and as the verifier's status lines: the form, the verdict
// and the report's lines must never crash, hang or read outside the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/SignatureReport.h"
#include "formats/GnupgStatus.h"
#include "formats/OpenPgpSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)formats::DetachedSignatureForm(input);
  (void)formats::IsClearSigned(input);
  (void)formats::ClearSignedMessageStart(input);
  const formats::SignatureStatus status = formats::ReadSignatureStatus(input);
  (void)analysis::SignatureLines("file.iso", status);
  return 0;
}
