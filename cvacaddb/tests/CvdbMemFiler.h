// An in-memory filer for tests that write or read an object's fields.
#pragma once

#include <cstring>
#include <vector>

#include "db/AcDbDwgFiler.h"

// An in-memory filer: bytes as written, ids by position in a side list.
class MemFiler : public AcDbDwgFiler {
public:
    explicit MemFiler(AcDb::FilerType type = AcDb::kFileFiler) : type_(type) {}
    AcDb::FilerType filerType() const override { return type_; }
    Acad::ErrorStatus filerStatus() const override { return status_; }
    void setFilerStatus(Acad::ErrorStatus es) override { status_ = es; }
    void resetFilerStatus() override { status_ = Acad::eOk; }
    AcDbDatabase* database() const override { return nullptr; }
    Acad::ErrorStatus readBytes(void* buf, size_t len) override {
        if (status_ != Acad::eOk) return status_;
        if (len > bytes_.size() - pos_) return status_ = Acad::eEndOfFile;
        std::memcpy(buf, bytes_.data() + pos_, len);
        pos_ += len;
        return Acad::eOk;
    }
    Acad::ErrorStatus writeBytes(const void* buf, size_t len) override {
        const auto* p = static_cast<const unsigned char*>(buf);
        bytes_.insert(bytes_.end(), p, p + len);
        return Acad::eOk;
    }
    Acad::ErrorStatus readId(AcDbObjectId& id, AcDb::ReferenceType) override {
        Adesk::UInt32 i = 0;
        if (readUInt32(&i) != Acad::eOk) return status_;
        id = i < ids_.size() ? ids_[i] : AcDbObjectId();
        return Acad::eOk;
    }
    Acad::ErrorStatus writeId(const AcDbObjectId& id, AcDb::ReferenceType) override {
        ids_.push_back(id);
        return writeUInt32(static_cast<Adesk::UInt32>(ids_.size() - 1));
    }
    size_t bytesLeft() const override { return bytes_.size() - pos_; }
    void rewind() { pos_ = 0; }
    size_t size() const { return bytes_.size(); }

private:
    AcDb::FilerType type_;
    Acad::ErrorStatus status_ = Acad::eOk;
    std::vector<unsigned char> bytes_;
    std::vector<AcDbObjectId> ids_;
    size_t pos_ = 0;
};
