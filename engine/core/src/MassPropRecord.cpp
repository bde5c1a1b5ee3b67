#include "engine/core/MassPropRecord.h"

#include <memory>

namespace {

// Freed with the module, so an unloaded engine leaves nothing behind.
std::unique_ptr<MassPropRecord> theRecord;

} // namespace

MassPropRecord* MassPropRecord::Instance() {
    if (!theRecord) theRecord = std::make_unique<MassPropRecord>();
    return theRecord.get();
}

void MassPropRecord::Destroy() {
    theRecord.reset();
}

void MassPropRecord::Reset() {
    *this = MassPropRecord();
}
