/*
 * Turns one record into a group of two lines and a text, which share the pen data read into the
 * first line. The fields must be read in stream order: first line, second line, then the text
 * body.
 */
#include "tvx/ISCoordinate.h"

#include "tvx/ISGeomStream.h"
#include "tvx/ISLineGeom.h"
#include "tvx/ISTextGeom.h"

void ISCoordinate::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    // The pen part belongs to the first line: the record's id names it.
    auto first = std::make_unique<ISLineGeom>();
    first->ReadPen(stream, hash);
    stream.Skip(4);
    stream.ReadDouble(first->start.x);
    stream.ReadDouble(first->start.y);
    stream.ReadDouble(first->end.x);
    stream.ReadDouble(first->end.y);

    auto second = std::make_unique<ISLineGeom>();
    first->CopyPenTo(*second);
    stream.ReadDouble(second->start.x);
    stream.ReadDouble(second->start.y);
    stream.ReadDouble(second->end.x);
    stream.ReadDouble(second->end.y);

    auto text = std::make_unique<ISTextGeom>();
    first->CopyPenTo(*text);
    text->ReadTextBody(stream);

    // Set only after CopyPenTo has run for the text, so that pen 1 goes to the two lines alone.
    first->pen = 1;
    second->pen = 1;
    AddMember(std::move(first));
    AddMember(std::move(second));
    AddMember(std::move(text));
}

std::unique_ptr<ISGeom> ISCoordinate::Clone() const {
    auto copy = std::make_unique<ISCoordinate>();
    CopyGroupTo(*copy);
    return copy;
}
