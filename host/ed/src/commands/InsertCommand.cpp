// INSERT / -INSERT: a block reference of a block of the drawing, or of a
// drawing file inserted as a block ("name=file" or a path), with scale,
// rotation and attribute values asked as on the host's command line.
// -XREF / XREF with Attach: a drawing file attached as an external
// reference and placed with the same prompts.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

AcDbObjectId findBlock(AcDbDatabase* db, const std::wstring& name) {
    AcDbBlockTable* bt = nullptr;
    if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    if (bt->getAt(name.c_str(), id) != Acad::eOk) id = AcDbObjectId();
    bt->close();
    return id;
}

// The entities of `source`'s model space made the contents of the block
// `blockId` of db, in place of what it held: references to it show the
// file's drawing. The file's drawing is cloned in first, so that a drawing
// that would make the block contain itself is refused (eSelfReference) with
// the block as it was; what it held goes after.
Acad::ErrorStatus redefineBlock(AcDbObjectId blockId, AcDbDatabase& source) {
    AcDbBlockTableRecord* btr = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(btr, blockId, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    const bool foreign = btr->isFromExternalReference() || btr->isLayout();
    const std::vector<AcDbObjectId> held = btr->entityIds();
    btr->close();
    if (foreign) return Acad::eDuplicateRecordName;
    AcDbObjectIdArray ids;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, source.modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        for (const AcDbObjectId& id : ms->entityIds())
            if (!id.isErased()) ids.append(id);
        ms->close();
    }
    AcDbIdMapping map;
    map.setDeepCloneContext(AcDb::kDcInsert);
    es = source.wblockCloneObjects(ids, blockId, map, AcDb::kDrcIgnore);
    if (es == Acad::eSelfReference) return es;
    for (const AcDbObjectId& id : held) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
        e->erase();
        e->close();
    }
    if (acdbOpenObject(btr, blockId, AcDb::kForWrite) == Acad::eOk) {
        btr->setOrigin(source.insbase());
        btr->close();
    }
    return es;
}

// The refusal of a block that would contain itself, as BLOCK words it.
std::wstring selfReference(const std::wstring& blockName) {
    return L"Block " + blockName + L" references itself.";
}

// A drawing file as a block of the working drawing (the file's name
// without folder and extension names the block unless given). A block of
// that name is used as it is, or, with `redefine` (name=file), takes the
// file's drawing.
AcDbObjectId insertFile(AcDbDatabase* db, const std::wstring& blockName, const std::wstring& file,
                        bool redefine, std::wstring& error) {
    const AcDbObjectId existing = findBlock(db, blockName);
    if (!existing.isNull() && !redefine) return existing;
    std::filesystem::path path = win::MapPath(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::filesystem::path withExt = path;
        withExt += ".dwg";
        if (std::filesystem::is_regular_file(withExt, ec))
            path = withExt;
        else {
            error = L"Can't find file in search path: " + file;
            return {};
        }
    }
    AcDbDatabase source(false, true);
    Acad::ErrorStatus es = source.readDwgFile(win::Utf8ToWide(path.string()).c_str());
    if (es != Acad::eOk) {
        error = L"Invalid drawing file: " + file;
        return {};
    }
    AcDbObjectId id = existing;
    if (!existing.isNull()) {
        es = redefineBlock(existing, source);
        if (es == Acad::eOk) session().output(L"Block " + blockName + L" redefined\n");
    } else {
        es = db->insert(id, blockName.c_str(), &source);
    }
    if (es == Acad::eSelfReference) {
        error = selfReference(blockName);
        return {};
    }
    if (es != Acad::eOk) {
        error = L"Unable to insert " + file + L": " + acadErrorStatusText(es);
        return {};
    }
    return id;
}

class InsertCommand : public CommandBase {
public:
    InsertCommand() = default;
    // -XREF: the option first, then the file, then the same placement.
    explicit InsertCommand(bool xref) : m_mode(xref ? Mode::XrefOption : Mode::Name), m_xref(xref) {}

    std::wstring prompt() const override {
        switch (m_mode) {
        case Mode::XrefOption:
            return L"\nEnter an option [?/Bind/Detach/Path/Unload/Reload/Overlay/Attach] <Attach>: ";
        case Mode::XrefFile:
            return fileDialog() ? L"\nSelect Reference File: " : L"\nEnter name of file to attach: ";
        case Mode::Name:
            return L"\nEnter block name or [?]: ";
        case Mode::Point:
            return L"\nSpecify insertion point or [Basepoint/Scale/X/Y/Z/Rotate]: ";
        case Mode::XScale:
            return L"\nEnter X scale factor, specify opposite corner, or [Corner/XYZ] <1>: ";
        case Mode::YScale:
            return L"\nEnter Y scale factor <use X scale factor>: ";
        case Mode::Rotation:
            return L"\nSpecify rotation angle <0>: ";
        case Mode::Attribute:
            return L"\n" + m_attPrompts[m_attIndex] + L" <" + m_attDefaults[m_attIndex] + L">: ";
        case Mode::PreScale:
            return L"\nSpecify scale factor for XYZ axes <1>: ";
        case Mode::PreRotation:
            return L"\nSpecify rotation angle <0>: ";
        case Mode::PreAxis:
            return std::wstring(L"\nSpecify ") + L"XYZ"[m_axis] + L" scale factor <1>: ";
        }
        return L"";
    }
    // A name with blanks comes quoted, as on the host's command line.
    bool blanksAllowed() const override {
        return m_mode == Mode::Attribute || (m_mode == Mode::XrefFile && fileDialog());
    }

    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        AcDbDatabase* db = workingDb();
        if (!db) return Step::Failed;
        std::wstring w = answerWord(t);
        switch (m_mode) {
        case Mode::XrefOption: {
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"A", L"ATTACH")) {
                m_mode = Mode::XrefFile;
                return Step::More;
            }
            invalid(L"Invalid option keyword.");
            return Step::More;
        }
        case Mode::XrefFile:
            return attachXref(t);
        case Mode::Name: {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            std::wstring text = tokenText(t);
            if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
                text = text.substr(1, text.size() - 2);
            std::wstring name = text, file;
            auto eq = text.find(L'=');
            if (eq != std::wstring::npos) {
                name = text.substr(0, eq);
                file = text.substr(eq + 1);
            }
            if (file.empty() && (name.find_first_of(L"/\\") != std::wstring::npos)) file = name;
            if (!file.empty()) {
                std::filesystem::path p(win::MapPath(file));
                if (eq == std::wstring::npos) name = win::Utf8ToWide(p.stem().string());
            }
            m_block = file.empty() ? findBlock(db, name) : AcDbObjectId();
            if (m_block.isNull()) {
                std::wstring error;
                m_block = insertFile(db, name, file.empty() ? name : file, eq != std::wstring::npos, error);
                if (m_block.isNull()) {
                    invalid(error.empty() ? L"Unknown block " + name : error);
                    return Step::Failed;
                }
            }
            m_mode = Mode::Point;
            return Step::More;
        }
        case Mode::Point: {
            if (isKeyword(w, L"S", L"SCALE")) {
                m_mode = Mode::PreScale;
                return Step::More;
            }
            if (isKeyword(w, L"R", L"ROTATE")) {
                m_mode = Mode::PreRotation;
                return Step::More;
            }
            // One axis's scale before the point: _X, _Y, _Z.
            for (int axis = 0; axis < 3; ++axis) {
                const wchar_t name[2] = {L"XYZ"[axis], L'\0'};
                if (w == name) {
                    m_axis = axis;
                    m_mode = Mode::PreAxis;
                    return Step::More;
                }
            }
            AcGePoint3d p;
            if (!answerPoint(t, p)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            m_position = p;
            if (m_scaleGiven && m_rotationGiven) return finish();
            m_mode = m_scaleGiven ? Mode::Rotation : Mode::XScale;
            return Step::More;
        }
        case Mode::PreAxis: {
            double f = 1;
            if (t.kind != Token::Kind::Enter && (!answerReal(t, f) || f == 0)) {
                invalid(L"Requires numeric value.");
                return Step::More;
            }
            (m_axis == 0 ? m_sx : m_axis == 1 ? m_sy : m_sz) = f;
            m_scaleGiven = true;
            m_mode = Mode::Point;
            return Step::More;
        }
        case Mode::PreScale:
        case Mode::XScale: {
            double f = 1;
            if (t.kind != Token::Kind::Enter && (!answerReal(t, f) || f == 0)) {
                invalid(L"Requires numeric value.");
                return Step::More;
            }
            m_sx = m_sy = m_sz = f;
            if (m_mode == Mode::PreScale) {
                m_scaleGiven = true;
                m_mode = Mode::Point;
            } else {
                m_mode = Mode::YScale;
            }
            return Step::More;
        }
        case Mode::YScale: {
            double f = m_sx;
            if (t.kind != Token::Kind::Enter && (!answerReal(t, f) || f == 0)) {
                invalid(L"Requires numeric value.");
                return Step::More;
            }
            m_sy = f;
            if (m_rotationGiven) return finish();
            m_mode = Mode::Rotation;
            return Step::More;
        }
        case Mode::PreRotation:
        case Mode::Rotation: {
            double deg = 0;
            if (t.kind != Token::Kind::Enter && !answerReal(t, deg)) {
                invalid(L"Requires valid numeric angle or second point.");
                return Step::More;
            }
            m_rotation = deg * AcGe::kPi / 180;
            if (m_mode == Mode::PreRotation) {
                m_rotationGiven = true;
                m_mode = Mode::Point;
                return Step::More;
            }
            return finish();
        }
        case Mode::Attribute: {
            m_attValues[m_attIndex] = t.kind == Token::Kind::Enter ? m_attDefaults[m_attIndex] : tokenText(t);
            return nextAttribute();
        }
        }
        return Step::Failed;
    }

private:
    enum class Mode {
        XrefOption,
        XrefFile,
        Name,
        Point,
        XScale,
        YScale,
        Rotation,
        Attribute,
        PreScale,
        PreRotation,
        PreAxis
    };

    // With FILEDIA on, the file comes from the file dialog (a whole line).
    static bool fileDialog() { return SysVars::instance().integer(L"FILEDIA") != 0; }

    // The file of an external reference: attached as a block named by its
    // stem, or the block of the same file attached before. A file that is
    // not there ends the command with nothing made.
    Step attachXref(const Token& t) {
        if (t.kind == Token::Kind::Enter) return Step::Cancelled;
        std::wstring file = tokenText(t);
        if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"')
            file = file.substr(1, file.size() - 2);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(win::MapPath(file), ec)) {
            const std::wstring withExt = file + L".dwg";
            if (std::filesystem::is_regular_file(win::MapPath(withExt), ec)) file = withExt;
        }
        const std::wstring name = win::Utf8ToWide(win::MapPath(file).stem().string());
        AcDbDatabase* db = workingDb();
        AcDbObjectId existing = findBlock(db, name);
        if (!existing.isNull()) {
            AcDbBlockTableRecord* btr = nullptr;
            std::wstring path;
            if (acdbOpenObject(btr, existing, AcDb::kForRead) == Acad::eOk) {
                const ACHAR* p = L"";
                if (btr->isFromExternalReference()) btr->pathName(p);
                path = p;
                btr->close();
            }
            if (path.empty() || win::MapPath(path) != win::MapPath(file)) {
                session().output(L"\n** Error: a block named \"" + name +
                                 L"\" already exists in the drawing.\n");
                return Step::Cancelled;
            }
            session().output(L"Xref \"" + name + L"\" has already been loaded.\n");
            m_block = existing;
            m_mode = Mode::Point;
            return Step::More;
        }
        session().output(L"Attach Xref \"" + name + L"\": " + file + L"\n");
        AcDbObjectId id;
        const Acad::ErrorStatus es = acdbAttachXref(db, file.c_str(), name.c_str(), id);
        if (es == Acad::eFileNotFound) {
            session().output(L"Can't find file in search path: " + file + L"\n");
            return Step::Cancelled;
        }
        if (es == Acad::eSelfReference) {
            invalid(selfReference(name));
            return Step::Failed;
        }
        if (es != Acad::eOk) {
            session().output(L"** Error: \"" + name + L"\" could not be attached: " +
                             acadErrorStatusText(es) + L"\n");
            return Step::Cancelled;
        }
        session().output(L"\"" + name + L"\" loaded.\n");
        m_block = id;
        m_mode = Mode::Point;
        return Step::More;
    }

    Step finish() {
        // An external reference's attribute definitions are not asked for.
        if (m_xref) return create();
        // The block's attribute definitions: asked for when ATTREQ is on,
        // except preset ones, which take their default.
        AcDbBlockTableRecord* btr = nullptr;
        if (acdbOpenObject(btr, m_block, AcDb::kForRead) != Acad::eOk) return Step::Failed;
        for (const AcDbObjectId& id : btr->entityIds()) {
            AcDbAttributeDefinition* def = nullptr;
            if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
            if (!def->isConstant()) {
                if (def->isPreset()) m_presets.push_back(m_defs.size());
                m_defs.push_back(id);
                m_attPrompts.push_back(def->promptConst().empty() ? def->tagConst() : def->promptConst());
                m_attDefaults.push_back(def->textStringConst());
                m_attValues.push_back(def->textStringConst());
            }
            def->close();
        }
        btr->close();
        if (m_defs.size() > m_presets.size() && SysVars::instance().integer(L"ATTREQ") != 0) {
            session().output(L"\nEnter attribute values");
            m_mode = Mode::Attribute;
            m_attIndex = 0;
            if (isPresetIndex(0)) return nextAttribute();
            return Step::More;
        }
        return create();
    }

    bool isPresetIndex(size_t i) const {
        return std::find(m_presets.begin(), m_presets.end(), i) != m_presets.end();
    }

    Step nextAttribute() {
        while (++m_attIndex < m_defs.size())
            if (!isPresetIndex(m_attIndex)) return Step::More;
        return create();
    }

    Step create() {
        Ucs u = currentUcs();
        auto* ref = new AcDbBlockReference(u.toWcs(m_position), m_block);
        ref->setScaleFactors(AcGeScale3d(m_sx, m_sy, m_sz));
        ref->setNormal(u.zdir());
        // The typed rotation is an angle in the UCS, as every angle typed.
        ref->setRotation(u.ocsRotation(m_rotation));
        // The attributes go with the reference into the drawing: on a locked
        // current layer it could not be opened again to take them.
        const AcGeMatrix3d xf = ref->blockTransform();
        for (size_t i = 0; i < m_defs.size(); ++i) {
            AcDbAttributeDefinition* def = nullptr;
            if (acdbOpenObject(def, m_defs[i], AcDb::kForRead) != Acad::eOk) continue;
            auto* att = new AcDbAttribute;
            att->setAttributeFromBlock(def, xf);
            att->setTextString(m_attValues[i].c_str());
            def->close();
            if (ref->appendAttribute(att) != Acad::eOk) delete att;
        }
        return appendEntity(ref).isNull() ? Step::Failed : Step::Done;
    }

    Mode m_mode = Mode::Name;
    bool m_xref = false;
    AcDbObjectId m_block;
    AcGePoint3d m_position;
    double m_sx = 1, m_sy = 1, m_sz = 1, m_rotation = 0;
    bool m_scaleGiven = false, m_rotationGiven = false;
    int m_axis = 0;
    std::vector<AcDbObjectId> m_defs;
    std::vector<size_t> m_presets;
    std::vector<std::wstring> m_attPrompts, m_attDefaults, m_attValues;
    size_t m_attIndex = 0;
};

} // namespace

void registerInsertCommands() {
    registerHostCommand(L"-INSERT", factory<InsertCommand>());
    // The dialog form reads the same answers when dialogs are off.
    registerHostCommand(L"INSERT", factory<InsertCommand>());
    // External references: attached from the command line; XREF reads the
    // same answers, as its palette is not there.
    registerHostCommand(L"-XREF", factory<InsertCommand>(true));
    registerHostCommand(L"XREF", factory<InsertCommand>(true));
}

} // namespace ed
