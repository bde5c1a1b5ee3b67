// The module-wide state of CRVNscale18: its message catalogue, π, and the
// property instances registered with the palette's property managers.
#pragma once

class AcRxClass;

// At load: builds π and reads cvscale.txt from the product's library folder.
// A product key that cannot be read, or a file that does not open, is
// alerted once and leaves the module without a catalogue.
void LoadCvScaleCatalog();
// At the module's end.
void FreeCvScaleCatalog();

// The classes the properties are registered for, by their place 0 … 3
// (AcDbEntity, AcDbLine, AcDbCircle, AcDbArc); tests hand in their own.
using CvScaleClassFn = AcRxClass* (*)(int index);
AcRxClass* CvScaleDefaultClass(int index);

// Creates and adds every property to the manager of its class, once per
// load. When a step fails, what was added is removed again and
// "\nCvScale: initialize failed!!!\n" is printed; false then.
bool RegisterCvScaleProperties(CvScaleClassFn classOf = CvScaleDefaultClass);
// Removes every property from its manager in the same order and releases it.
void UnregisterCvScaleProperties();
bool AreCvScalePropertiesRegistered();
