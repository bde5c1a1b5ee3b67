/*
 * Holds the module's message catalogue, π and the list of registered palette properties.
 * Registration asks the property manager of four entity classes in turn, hands it new property
 * objects and records each accepted pair; removal drains that same list. The property constructors
 * copy their texts through CvScaleText, so LoadCvScaleCatalog has to run before
 * RegisterCvScaleProperties, or the properties keep the numbered fallback texts.
 */
#include "ScaleModule.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ScaleProperties.h"
#include "common/MessageCatalog.h"
#include "cvacaddb/ProductInfo.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"
#include "win/WinFile.h"

namespace {

double s_pi = 4.0 * std::atan(1.0);
std::unique_ptr<MessageCatalog> s_catalog;

struct Registered {
    IPropertyManager* manager;
    CScalePropertyBase* property;
};
std::vector<Registered> s_registered;
bool s_isRegistered = false;

bool CanRead(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A new instance of each property of a class, in the order of the palette.
std::vector<CScalePropertyBase*> NewPropertiesOf(int index) {
    // The index means the same class as in CvScaleDefaultClass, so both switches have to change
    // together; the default branch serves index 3.
    switch (index) {
    case 0:
        return {new CCategorizedProperty};
    case 1:
        return {new CLineLengthProperty};
    case 2:
        return {new CCircleRadiusProperty, new CCircleDiameterProperty, new CCircleCircumferenceProperty,
                new CCircleAreaProperty};
    default:
        return {new CArcRadiusProperty, new CArcLengthProperty, new CArcAreaProperty};
    }
}

} // namespace

double CvScalePi() {
    return s_pi;
}

std::wstring CvScaleText(int number) {
    if (!s_catalog) return L"CvScale " + std::to_wstring(number);
    return s_catalog->GetMessageText(number);
}

void LoadCvScaleCatalog() {
    s_pi = 4.0 * std::atan(1.0);
    // Dropped first, so that either early return below leaves no catalogue, even on a repeated
    // load.
    s_catalog.reset();
    std::wstring libPath;
    try {
        libPath = ProductInfo().LibPath();
    } catch (const ProductInfo::Error& e) {
        // The product key cannot be read: said once, and no catalogue.
        acedAlert(e.text.c_str());
        return;
    }
    // No separator is added here, so the library path has to end with one.
    const std::wstring path = libPath + L"cvscale.txt";
    if (!CanRead(path)) {
        acedAlert(L"Datei \"cvscale.txt\" nicht gefunden.");
        return;
    }
    s_catalog = std::make_unique<MessageCatalog>(path.c_str());
}

void FreeCvScaleCatalog() {
    s_catalog.reset();
}

AcRxClass* CvScaleDefaultClass(int index) {
    switch (index) {
    case 0:
        return AcDbEntity::desc();
    case 1:
        return AcDbLine::desc();
    case 2:
        return AcDbCircle::desc();
    default:
        return AcDbArc::desc();
    }
}

bool RegisterCvScaleProperties(CvScaleClassFn classOf) {
    if (s_isRegistered) return true;
    bool ok = true;
    for (int index = 0; index < 4 && ok; ++index) {
        IPropertyManager* manager = GET_OPMPROPERTY_MANAGER(classOf(index));
        // The loop goes on after a failure so that the rest of the list is released too: if the
        // second circle property is refused, the first is already recorded, the second to fourth
        // are released here, and the arc index is not started.
        for (CScalePropertyBase* property : NewPropertiesOf(index)) {
            // The module keeps the reference it was created with.
            if (ok && manager && SUCCEEDED(manager->AddProperty(static_cast<IDynamicProperty*>(property)))) {
                s_registered.push_back({manager, property});
            } else {
                ok = false;
                property->Release();
            }
        }
    }
    if (!ok) {
        UnregisterCvScaleProperties();
        acutPrintf(L"\nCvScale: initialize failed!!!\n");
        return false;
    }
    s_isRegistered = true;
    return true;
}

void UnregisterCvScaleProperties() {
    // Emptied before the managers are called, so a second call finds nothing to release twice.
    std::vector<Registered> all;
    all.swap(s_registered);
    for (const Registered& r : all) {
        r.manager->RemoveProperty(static_cast<IDynamicProperty*>(r.property));
        r.property->Release();
    }
    s_isRegistered = false;
}

bool AreCvScalePropertiesRegistered() {
    return s_isRegistered;
}
