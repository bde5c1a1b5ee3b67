#include "db/AcDbObjectIterator.h"

AcDbObjectIterator::AcDbObjectIterator(std::vector<AcDbObjectId> ids, std::vector<AcDbEntity*> pending)
    : mIds(std::move(ids)), mPending(std::move(pending)) {
    start();
}

AcDbObjectIterator::~AcDbObjectIterator() = default;

void AcDbObjectIterator::skipErased(bool backwards) {
    if (!mPending.empty()) return;
    while (mPos >= 0 && mPos < static_cast<long>(mIds.size()) && mIds[mPos].isErased())
        mPos += backwards ? -1 : 1;
}

void AcDbObjectIterator::start(bool atEnd) {
    const long n = static_cast<long>(mPending.empty() ? mIds.size() : mPending.size());
    mPos = atEnd ? n - 1 : 0;
    skipErased(atEnd);
}

bool AcDbObjectIterator::done() const {
    const long n = static_cast<long>(mPending.empty() ? mIds.size() : mPending.size());
    return mPos < 0 || mPos >= n;
}

void AcDbObjectIterator::step(bool backwards, bool skipDeleted) {
    if (done()) return;
    mPos += backwards ? -1 : 1;
    if (skipDeleted) skipErased(backwards);
}

AcDbObjectId AcDbObjectIterator::objectId() const {
    if (done() || !mPending.empty()) return AcDbObjectId::kNull;
    return mIds[mPos];
}

AcDbEntity* AcDbObjectIterator::entity() {
    if (done() || mPending.empty()) return nullptr;
    return mPending[mPos];
}

bool AcDbObjectIterator::setPosition(AcDbObjectId id) {
    for (size_t i = 0; i < mIds.size(); ++i)
        if (mIds[i] == id) {
            mPos = static_cast<long>(i);
            return true;
        }
    return false;
}

bool AcDbObjectIterator::setPosition(AcDbEntity* entity) {
    for (size_t i = 0; i < mPending.size(); ++i)
        if (mPending[i] == entity) {
            mPos = static_cast<long>(i);
            return true;
        }
    return false;
}
