// The module's implementations of the entity protocol, one per host class
// that answers in its own way, attached at start-up and taken off at unload.
#include "cvacaddb/EntityProtocolRegistration.h"

#include "cvacaddb/AngularDimensionCvProto.h"
#include "cvacaddb/BlockReferenceCvProto.h"
#include "cvacaddb/CorvaneEntityProtocolsClass.h"
#include "cvacaddb/CurveCvProtos.h"
#include "cvacaddb/DimensionCvProto.h"
#include "cvacaddb/EntityCvProto.h"
#include "cvacaddb/LinearDimensionCvProto.h"
#include "cvacaddb/RadialDimensionCvProto.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbText.h"

namespace {

// The implementation objects this module attached, with the host classes
// they are attached to, so that unloading can take them off again.
struct Attachment {
    AcRxClass* hostClass;
    CorvaneEntityProtocols* impl;
};
AcArray<Attachment>& Attachments() {
    static AcArray<Attachment> attachments;
    return attachments;
}

} // namespace

void InitCorvaneEntityProtocols() {
    AcRxClass* cls = RegisterCorvaneEntityProtocolsClass();

    // A class without a row answers through the nearest base class with
    // one: attributes as texts, lightweight polylines and splines as entities.
    struct Row {
        AcRxClass* hostClass;
        CorvaneEntityProtocols* (*make)();
    };
    const Row rows[] = {
        {AcDbEntity::desc(), []() -> CorvaneEntityProtocols* { return new EntityCvProto; }},
        {AcDbBlockReference::desc(), []() -> CorvaneEntityProtocols* { return new BlockReferenceCvProto; }},
        {AcDbHatch::desc(), []() -> CorvaneEntityProtocols* { return new HatchCvProto; }},
        {AcDbText::desc(), []() -> CorvaneEntityProtocols* { return new TextCvProto; }},
        {AcDbMText::desc(), []() -> CorvaneEntityProtocols* { return new MTextCvProto; }},
        {AcDb2dPolyline::desc(), []() -> CorvaneEntityProtocols* { return new PolylineCvProto; }},
        {AcDbLine::desc(), []() -> CorvaneEntityProtocols* { return new LineCvProto; }},
        {AcDbCircle::desc(), []() -> CorvaneEntityProtocols* { return new CircleCvProto; }},
        {AcDbArc::desc(), []() -> CorvaneEntityProtocols* { return new ArcCvProto; }},
        {AcDbEllipse::desc(), []() -> CorvaneEntityProtocols* { return new EllipseCvProto; }},
        {AcDbDimension::desc(), []() -> CorvaneEntityProtocols* { return new DimensionCvProto; }},
        {AcDbAlignedDimension::desc(),
         []() -> CorvaneEntityProtocols* { return new AlignedDimensionCvProto; }},
        {AcDbRotatedDimension::desc(),
         []() -> CorvaneEntityProtocols* { return new RotatedDimensionCvProto; }},
        {AcDbOrdinateDimension::desc(),
         []() -> CorvaneEntityProtocols* { return new OrdinateDimensionCvProto; }},
        {AcDbRadialDimension::desc(), []() -> CorvaneEntityProtocols* { return new RadialDimensionCvProto; }},
        {AcDb2LineAngularDimension::desc(),
         []() -> CorvaneEntityProtocols* { return new Angular2LineDimensionCvProto; }},
        {AcDb3PointAngularDimension::desc(),
         []() -> CorvaneEntityProtocols* { return new Angular3PointDimensionCvProto; }},
    };
    for (const Row& row : rows) {
        CorvaneEntityProtocols* impl = row.make();
        // A former attachment is neither used nor freed: it may belong to
        // another module.
        row.hostClass->addX(cls, impl);
        Attachments().append({row.hostClass, impl});
    }
}

void UnregisterCorvaneEntityProtocols() {
    AcRxClass* cls = CorvaneEntityProtocolsClassInUse();
    if (!cls) return;
    // The implementation objects live in this module's code: they go with
    // the class, so no entity class keeps an object the module no longer has.
    for (const Attachment& a : Attachments()) {
        if (a.hostClass->getX(cls) == a.impl) a.hostClass->delX(cls);
        delete a.impl;
    }
    Attachments().removeAll();
    UnregisterCorvaneEntityProtocolsClass(cls);
}
