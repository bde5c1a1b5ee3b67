// A fresh stand-in machine with the default installation, one new drawing and
// cvacaddb24 loaded through the host, for the conversion of Tarvix models.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tvxconv/GeomArxView.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"
#include "win/Registry.h"

namespace convtest {

// Keys and values of the TVX2DWG tree, relative to its root ("" the root).
inline HKEY CreateKey(const std::wstring& sub) {
    const std::wstring root = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, (sub.empty() ? root : root + L"\\" + sub).c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}
inline void SetText(const std::wstring& sub, const std::wstring& name, const std::wstring& text) {
    HKEY key = CreateKey(sub);
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}
inline void SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) {
    HKEY key = CreateKey(sub);
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

} // namespace convtest

class ConvTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    AcDbDatabase* Db() const { return acDocManager->curDocument()->database(); }
    // Ids of the entities in model space, in order.
    std::vector<AcDbObjectId> ModelSpace() const;
    // The entity of that id opened for read (closed by the holder).
    struct Opened {
        AcDbEntity* entity = nullptr;
        ~Opened();
    };
    std::unique_ptr<Opened> Open(AcDbObjectId id) const;
    // The report file's bytes ("tvxconv.txt" in the current folder by default).
    static std::string ReportBytes(const wchar_t* name = L"tvxconv.txt");

    // Elements of the model with a pen; the model owns them.
    template <typename T> T& Add(std::uint8_t pen = 1, double scale = 1.0) {
        auto element = std::make_unique<T>();
        element->pen = pen;
        element->scale = scale;
        element->layer = 1;
        T& ref = *element;
        m_model.elements.AddMember(std::move(element));
        ++m_model.recordCount;
        return ref;
    }
    // Runs one Convert pass of a fresh view over the model.
    GeomArxView::Statistics Convert(double filter = -1.0);

    ISGeomModel m_model;
    ed::QueueInput m_input;
};
