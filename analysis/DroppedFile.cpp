#include "analysis/DroppedFile.h"

#include "formats/OpenPgpSignature.h"
#include "verify/SignatureFile.h"

namespace analysis {

DroppedFileKind SortDroppedFile(const formats::ListBytes& look) {
  if (look.whole && look.bytes.size() <= verify::kSignatureFileLimit &&
      formats::DetachedSignatureForm(look.bytes) != formats::SignatureForm::kNone)
    return DroppedFileKind::kSignature;
  return DroppedFileKind::kChecksumList;
}

}  // namespace analysis
