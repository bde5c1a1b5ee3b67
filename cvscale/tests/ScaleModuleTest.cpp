// The module: its properties in the palette's managers from load to unload,
// a failed registration taken back, and the catalogue or the product key
// missing.
#include <filesystem>
#include <string>
#include <vector>

#include "ScaleFixture.h"
#include "ScaleModule.h"
#include "com/PropertyPalette.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "ed/AcRxApp.h"
#include "install/CorvaneInstall.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

// Lists the properties the palette would show for a class as "category/name", keeping their order.
// The list hands over a reference with each pointer, which is released once its names are read.
std::vector<std::wstring> NamesOf(AcRxClass* cls) {
    std::vector<std::wstring> names;
    for (IDynamicProperty* p : com::DynamicPropertiesOf(cls)) {
        names.push_back(com::PropertyCategory(p) + L"/" + com::PropertyName(p));
        p->Release();
    }
    return names;
}

// Counts what the class's own manager holds, without the properties of its base classes. The start
// value of -1 keeps a call that sets nothing from passing as an empty manager.
long CountOf(AcRxClass* cls) {
    long count = -1;
    GET_OPMPROPERTY_MANAGER(cls)->GetDynamicPropertyCount(&count);
    return count;
}

class ScaleModule : public ScaleTest {
protected:
    // The flag is cleared before the base SetUp, which reads it. The modules stay unloaded, so a
    // test can first change the installation and then load them itself.
    void SetUp() override {
        m_loadOnSetUp = false;
        ScaleTest::SetUp();
    }
};

TEST_F(ScaleModule, PropertiesAreRegisteredAtLoadInOrderAndRemovedAtUnload) {
    ASSERT_TRUE(LoadModules());
    EXPECT_TRUE(AreCvScalePropertiesRegistered());
    EXPECT_TRUE(acrxDynamicLinker->isAppMDIAware(L"CRVNscale18"));
    EXPECT_FALSE(acrxDynamicLinker->isApplicationLocked(L"CRVNscale18"));
    const std::wstring c = L"Corvane 2007/";
    // Most derived class first, each in the order it was added.
    EXPECT_EQ(NamesOf(AcDbCircle::desc()),
              (std::vector<std::wstring>{c + L"Radius", c + L"Durchmesser", c + L"Umfang", c + L"Fläche",
                                         c + L"Maßstab"}));
    EXPECT_EQ(NamesOf(AcDbArc::desc()),
              (std::vector<std::wstring>{c + L"Radius", c + L"Bogenlänge", c + L"Fläche", c + L"Maßstab"}));
    EXPECT_EQ(NamesOf(AcDbLine::desc()), (std::vector<std::wstring>{c + L"Länge", c + L"Maßstab"}));
    // Loaded again: nothing is added twice.
    EXPECT_TRUE(RegisterCvScaleProperties());
    // Four, though NamesOf gave five names: Maßstab sits in the manager of AcDbEntity and is not
    // counted for the circle.
    EXPECT_EQ(CountOf(AcDbCircle::desc()), 4);

    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"CRVNscale18"));
    EXPECT_FALSE(AreCvScalePropertiesRegistered());
    // Every class is asked separately, since a count says nothing about the base class's manager.
    for (AcRxClass* cls : {AcDbEntity::desc(), AcDbLine::desc(), AcDbCircle::desc(), AcDbArc::desc()})
        EXPECT_EQ(CountOf(cls), 0) << cls->name();
}

TEST_F(ScaleModule, AFailedRegistrationIsTakenBack) {
    ASSERT_TRUE(LoadModules());
    // Loading has already registered the properties, and a second registration would simply
    // succeed. They are taken out first so that the next call has to add them anew.
    UnregisterCvScaleProperties();
    // No property manager for the circles: entity and line properties go again.
    EXPECT_FALSE(RegisterCvScaleProperties([](int index) {
        // Only index 2 yields no class; the indexes before it succeed, so there is something to
        // take back.
        return index == 2 ? static_cast<AcRxClass*>(nullptr) : CvScaleDefaultClass(index);
    }));
    EXPECT_FALSE(AreCvScalePropertiesRegistered());
    for (AcRxClass* cls : {AcDbEntity::desc(), AcDbLine::desc(), AcDbCircle::desc(), AcDbArc::desc()})
        EXPECT_EQ(CountOf(cls), 0) << cls->name();
    EXPECT_NE(Transcript().find(L"\nCvScale: initialize failed!!!\n"), std::wstring::npos);
}

TEST_F(ScaleModule, WithoutTheCatalogueNamesAreNumbered) {
    const std::wstring lib = std::wstring(cvinstall::kDefaultLocation) + L"lib\\Q9Z4\\cvscale.txt";
    // Removed before the modules load, so that loading already meets the missing file.
    ASSERT_TRUE(std::filesystem::remove(win::MapPath(lib)));
    ASSERT_TRUE(LoadModules());
    EXPECT_NE(Transcript().find(L"** Datei \"cvscale.txt\" nicht gefunden. **"), std::wstring::npos);
    // The number stands in for the text of each property: 3 for the length, 1 for the scale. The
    // category name stays as it was.
    EXPECT_EQ(NamesOf(AcDbLine::desc()),
              (std::vector<std::wstring>{L"Corvane 2007/CvScale 3", L"Corvane 2007/CvScale 1"}));
}

TEST_F(ScaleModule, AnUnreadableProductKeyIsAlertedOnceAndTheModuleStillLoads) {
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false));
    // The key is deleted between the two loads: cvacaddb24 still starts with it, and CRVNscale18
    // is the module that finds it gone.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, std::wstring(cvinstall::kProductKey).c_str()), ERROR_SUCCESS);
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"CRVNscale18", false));
    const std::wstring alert = L"Key kann nicht geöffnet werden.";
    const std::size_t first = Transcript().find(alert);
    EXPECT_NE(first, std::wstring::npos);
    // The second search starts one character after the first hit, so a repeated alert would be
    // found. Had the first search failed, npos + 1 would wrap to 0 and search the whole text
    // again.
    EXPECT_EQ(Transcript().find(alert, first + 1), std::wstring::npos);
    EXPECT_EQ(Transcript().find(L"cvscale.txt"), std::wstring::npos);
    EXPECT_TRUE(AreCvScalePropertiesRegistered());
    // The scale comes last because the base class's properties follow those of the arc.
    EXPECT_EQ(NamesOf(AcDbArc::desc()).back(), L"Corvane 2007/CvScale 1");
}

} // namespace
