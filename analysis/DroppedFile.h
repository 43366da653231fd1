#pragma once
// What a file dropped onto the field is, told by its bytes whatever its name.

#include "formats/ListLineReader.h"

namespace analysis {

enum class DroppedFileKind {
  kChecksumList,  // read for the expected digest
  kSignature,     // a detached signature, checked over the file that the report describes
};

// The kind of the dropped file whose bytes `look` holds, as ReadListFile read them: a detached
// signature when they are all of the file, no more than a signature file may hold, and in a
// signature's form; anything else is a checksum list.
DroppedFileKind SortDroppedFile(const formats::ListBytes& look);

}  // namespace analysis
