// A fresh stand-in machine with the default installation, one new drawing,
// cvacaddb24 and CRVNscale18 loaded as cvhost loads them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScaleProperties.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"

// A property made by a test: released at the end of its scope.
struct PropertyRelease {
    void operator()(CScalePropertyBase* p) const { p->Release(); }
};
template <class T> using PropertyPtr = std::unique_ptr<T, PropertyRelease>;
template <class T> PropertyPtr<T> Make() {
    return PropertyPtr<T>(new T);
}

class ScaleTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    bool LoadModules();
    const std::wstring& Transcript() const { return ed::session().transcript(); }

    // Appends an entity to the drawing; a scale above 0 is stored on it.
    AcDbObjectId Add(AcDbEntity* ent, double scale = 0.0);
    // Stores any scale on an entity, as the protocol does.
    void StoreScale(AcDbObjectId id, double scale);
    double StoredScale(AcDbObjectId id);
    // A circle's or an arc's radius in the drawing.
    double Radius(AcDbObjectId id);

    static LONG_PTR Old(AcDbObjectId id) { return static_cast<LONG_PTR>(id.asOldId()); }
    static double Value(IDynamicProperty* p, AcDbObjectId id);
    static VARIANT R8(double v);
    static VARIANT Text(const wchar_t* text);

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
    bool m_loadOnSetUp = true;
};
