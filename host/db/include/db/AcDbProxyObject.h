#pragma once

#include <string>
#include <vector>

#include "db/AcDbEntity.h"

namespace cvdb {

// What both proxies keep of the object they stand in for: the original
// class's names and proxy flags, and the object's own bytes.
class ProxyData {
public:
    const ACHAR* originalClassName() const { return m_className.c_str(); }
    const ACHAR* originalDxfName() const { return m_dxfName.c_str(); }
    const ACHAR* applicationName() const { return m_appName.c_str(); }
    int proxyFlags() const { return m_proxyFlags; }
    const std::vector<unsigned char>& data() const { return m_bytes; }

    // Set by the drawing reader.
    void setOriginalClass(const std::wstring& cls, const std::wstring& dxf, const std::wstring& app,
                          int flags) {
        m_className = cls;
        m_dxfName = dxf;
        m_appName = app;
        m_proxyFlags = flags;
    }

    // The proxy part of a proxy object or proxy entity; null for others.
    static const ProxyData* of(const AcRxObject* object);

protected:
    // Everything after the base part is kept as it came and written back
    // unchanged.
    Acad::ErrorStatus readData(AcDbDwgFiler* filer);
    Acad::ErrorStatus writeData(AcDbDwgFiler* filer) const;

private:
    std::wstring m_className, m_dxfName, m_appName;
    int m_proxyFlags = 0;
    std::vector<unsigned char> m_bytes;
};

} // namespace cvdb

// Stand-ins for objects of classes that are not registered when a drawing is
// read: they keep the object's bytes and write them back unchanged.
class AcDbProxyObject : public AcDbObject, public cvdb::ProxyData {
public:
    ACRX_DECLARE_MEMBERS(AcDbProxyObject);
    enum ProxyFlags { kNoOperation = 0, kEraseAllowed = 0x1, kAllAllowedBits = 0xFFFF };

    AcDbProxyObject() = default;
    bool isAProxy() const override { return true; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};

class AcDbProxyEntity : public AcDbEntity, public cvdb::ProxyData {
public:
    ACRX_DECLARE_MEMBERS(AcDbProxyEntity);
    enum ProxyFlags {
        kNoOperation = 0,
        kEraseAllowed = 0x1,
        kTransformAllowed = 0x2,
        kColorChangeAllowed = 0x4,
        kLayerChangeAllowed = 0x8,
        kAllAllowedBits = 0xFFFF
    };

    AcDbProxyEntity() = default;
    bool isAProxy() const override { return true; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};
