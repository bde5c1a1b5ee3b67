#pragma once

#include <string>
#include <vector>

#include "db/AcDbEntity.h"

// Stand-ins for objects of classes that are not registered when a drawing is
// read: they keep the object's bytes and write them back unchanged.
class AcDbProxyObject : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbProxyObject);
    enum ProxyFlags { kNoOperation = 0, kEraseAllowed = 0x1, kAllAllowedBits = 0xFFFF };

    AcDbProxyObject() = default;
    bool isAProxy() const override { return true; }
    // The class the object belongs to (names, application, proxy flags).
    const ACHAR* originalClassName() const { return m_className.c_str(); }
    const ACHAR* originalDxfName() const { return m_dxfName.c_str(); }
    const ACHAR* applicationName() const { return m_appName.c_str(); }
    int proxyFlags() const { return m_proxyFlags; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbImpl; // the drawing reader names the original class
    std::wstring m_className, m_dxfName, m_appName;
    int m_proxyFlags = 0;
    std::vector<unsigned char> m_bytes; // everything after the base part, as it came
};

class AcDbProxyEntity : public AcDbEntity {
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
    // The class the object belongs to (names, application, proxy flags).
    const ACHAR* originalClassName() const { return m_className.c_str(); }
    const ACHAR* originalDxfName() const { return m_dxfName.c_str(); }
    const ACHAR* applicationName() const { return m_appName.c_str(); }
    int proxyFlags() const { return m_proxyFlags; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbImpl; // the drawing reader names the original class
    std::wstring m_className, m_dxfName, m_appName;
    int m_proxyFlags = 0;
    std::vector<unsigned char> m_bytes; // everything after the base part, as it came
};
