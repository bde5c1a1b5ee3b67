// ATTEXT (-ATTEXT): attribute extraction of block references into a
// comma-delimited (CDF) or space-delimited (SDF) file after a template
// whose lines name a field and its format ("BL:NAME C031000": character,
// width 31; "BL:X N010004": number, width 10, 4 decimals). The file is
// written in the Windows code page with CR LF line ends.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/CommandBase.h"
#include "ed/DocFiles.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SupportPath.h"
#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;
// Templates are small; a larger file is refused.
constexpr std::uintmax_t kMaxTemplateBytes = 1u << 20;

// One template line after parsing. The name is matched against attribute tags and the BL: names;
// width and decimals come from the two groups of three digits in the format.
struct Field {
    std::wstring name; // upper case
    bool numeric = false;
    int width = 0, decimals = 0;
};

// Appends one Field per template line to out, in the order of the lines, which becomes the column
// order of the record. Returns false with a reason in error for the first bad line, or when no
// field was found; out may then still hold the fields of the lines before the bad one.
bool parseTemplate(const std::string& bytes, std::vector<Field>& out, std::wstring& error) {
    std::wstring text = win::Cp1252ToWide(bytes);
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t nl = text.find(L'\n', start);
        std::wstring line = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        // Set before the blank-line check, so that its continue still moves on to the next line. A
        // last line without a line end is taken up to the end of the text.
        start = nl == std::wstring::npos ? text.size() : nl + 1;
        // Blank lines are counted too, so the number in an error message is the one an editor
        // shows.
        ++lineNo;
        // Removes the CR of a CR LF line end as well as trailing blanks. The exact length check on
        // the format and the search for its first character below both depend on this.
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t'))
            line.pop_back();
        size_t b = line.find_first_not_of(L" \t");
        if (b == std::wstring::npos) continue;
        line = line.substr(b);
        size_t sp = line.find_first_of(L" \t");
        if (sp == std::wstring::npos) {
            error = L"template line " + std::to_wstring(lineNo) + L" has no format";
            return false;
        }
        // Upper case on both sides: extract() puts the attribute tags in upper case too, and
        // record() compares with BL: names in capitals.
        std::wstring name = upper(line.substr(0, sp));
        // The search can't come back empty: trailing blanks are gone, so a blank found inside the
        // line has something after it.
        std::wstring fmt = line.substr(line.find_first_not_of(L" \t", sp));
        if (fmt.size() != 7 || (fmt[0] != L'C' && fmt[0] != L'N' && fmt[0] != L'c' && fmt[0] != L'n')) {
            error = L"template line " + std::to_wstring(lineNo) + L": format must be Cwwwddd or Nwwwddd";
            return false;
        }
        long width = 0, decimals = 0;
        // For "N010004" the parts are "010" and "004", giving width 10 and 4 decimals.
        if (!parseInt(fmt.substr(1, 3), width) || !parseInt(fmt.substr(4, 3), decimals)) {
            error = L"template line " + std::to_wstring(lineNo) + L": bad width or decimals";
            return false;
        }
        out.push_back(Field{name, fmt[0] == L'N' || fmt[0] == L'n', static_cast<int>(width),
                            static_cast<int>(decimals)});
    }
    // An empty template, or one of blank lines alone, has no bad line to report and gets its own
    // message.
    if (out.empty()) error = L"the template names no field";
    return !out.empty();
}

// A number written into a field of fixed width ("%15.6g") stands among
// blanks; the extraction reads the number itself.
std::wstring blanksTrimmed(const std::wstring& text) {
    const size_t b = text.find_first_not_of(L" \t");
    // Text of blanks alone has no first character to count from, so it is answered before the
    // length is worked out.
    if (b == std::wstring::npos) return std::wstring();
    // For "   12.5 " the first character is at 3 and the last at 6, so 6 - 3 + 1 = 4 characters
    // are kept.
    return text.substr(b, text.find_last_not_of(L" \t") - b + 1);
}

// Fixed notation with a point, whatever the locale: 2.5 with 4 decimals becomes "2.5000". The
// decimals are held within 0 to 16, so a template asking for 20 gets 16.
std::wstring number(double v, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                             std::max(0, std::min(decimals, 16)));
    return std::wstring(buf, res.ptr);
}

// Runs as a small state machine: Type, then Template, then Output, with an optional detour from
// Type through Select and back. The answers are gathered in the members, and the drawing is read
// only when the output name has been given, in write().
class AttextCommand : public CommandBase {
public:
    // The two stages that read a file name, which may itself contain blanks.
    bool blanksAllowed() const override { return m_stage == Stage::Template || m_stage == Stage::Output; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Type:
            return m_selected
                       ? L"\nEnter extraction type [Cdf/Sdf/Dxf] <C>: "
                       : L"\nEnter extraction type or enable object selection [Cdf/Sdf/Dxf/Objects] <C>: ";
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Template:
            return L"\nEnter template file name: ";
        case Stage::Output:
            return L"\nEnter extract file name: ";
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Type:
            // Objects is accepted once. After a selection the prompt no longer offers it, and the
            // word falls through to the refusal below.
            if (!m_selected && isKeyword(w, L"O", L"OBJECTS")) {
                m_stage = Stage::Select;
                return Step::More;
            }
            // Enter takes the default shown in the prompt, CDF.
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"C", L"CDF"))
                m_sdf = false;
            else if (isKeyword(w, L"S", L"SDF"))
                m_sdf = true;
            else {
                // Dxf ends up here along with unknown words, and the command fails instead of
                // asking again.
                invalid(L"Only CDF and SDF extraction is available here.");
                return Step::Failed;
            }
            m_stage = Stage::Template;
            return Step::More;
        case Stage::Select:
            // While the selection is still going on, or has ended the command, s holds the step to
            // hand back.
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            m_selected = true;
            m_stage = Stage::Type;
            return Step::More;
        case Stage::Template: {
            // There is no default template, so Enter gives up. At the output prompt Enter has a
            // default instead.
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            std::wstring name = withExt(unquote(tokenText(t)), L".txt");
            // A bare name is looked up along the support path, as the host does.
            if (std::wstring found; findSupportFile(name, found)) name = found;
            std::string bytes;
            std::wstring error;
            const std::filesystem::path file = win::MapPath(name);
            if (const std::error_code read = win::ReadFileBounded(file, kMaxTemplateBytes, bytes)) {
                invalid(L"Cannot read the template " + name + L": " +
                        win::Utf8ToWide(readRefusalText(read, file)));
                return Step::Failed;
            }
            if (!parseTemplate(bytes, m_fields, error)) {
                invalid(L"Invalid template " + name + L": " + error);
                return Step::Failed;
            }
            m_stage = Stage::Output;
            return Step::More;
        }
        case Stage::Output: {
            // An Enter takes the drawing's name without its extension, and the line below puts
            // .txt on it: plan.dwg gives plan.txt.
            std::wstring name = t.kind == Token::Kind::Enter ? defaultOutput() : unquote(tokenText(t));
            name = withExt(name, L".txt");
            return write(name) ? Step::Done : Step::Failed;
        }
        }
        return Step::Failed;
    }

private:
    enum class Stage { Type, Select, Template, Output };

    static std::wstring unquote(std::wstring s) {
        // At least two characters are required, so that a lone quote isn't taken as both the
        // opening and the closing one.
        if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
        return s;
    }
    static std::wstring withExt(std::wstring name, const wchar_t* ext) {
        auto slash = name.find_last_of(L"/\\");
        auto dot = name.rfind(L'.');
        // A dot before the last slash belongs to a folder. In "a.b\list" the dot is at 1 and the
        // slash at 3, so the result is "a.b\list.txt"; a name with its own extension is left
        // alone.
        if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) name += ext;
        return name;
    }
    // Opened without waiting and looked at on what was opened, never by name
    // first: a name swapped for a FIFO meanwhile is refused, and no more than
    // the limit is read whatever the file says of its size.
    static std::wstring defaultOutput() {
        AcApDocument* d = acDocManager->curDocument();
        // A document without a file name lends its title; with no document at all the name is
        // "extract".
        std::wstring n = d ? (*d->fileName() ? d->fileName() : d->docTitle()) : L"extract";
        auto dot = n.rfind(L'.');
        if (dot != std::wstring::npos) n.resize(dot);
        return n;
    }

    // One record per block reference that has an attribute the template names,
    // and one per reference inside the block of each (a drawing inserted as a
    // block brings its balloons), once per insertion, with its nesting level
    // and its place in the drawing. External references are not looked into.
    bool write(const std::wstring& name) {
        // Without a selection the entities of the current space are taken. Either list may hold
        // other things than block references; extract() passes over what doesn't open as one.
        std::vector<AcDbObjectId> refs = m_selected ? m_sel.ids() : currentSpaceEntities();
        std::wstring out;
        int records = 0;
        for (const AcDbObjectId& id : refs)
            extract(id, AcGeMatrix3d::kIdentity, 1, out, records);
        std::filesystem::path p = win::MapPath(name);
        std::error_code ec;
        if (const std::wstring why = win::RefusalOf(p); !why.empty()) {
            invalid(L"Cannot write " + name + L": " + why);
            return false;
        }
        // A bare name has no parent path and skips this check. With ec passed, a failing query
        // doesn't throw but counts as a missing folder.
        if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec)) {
            invalid(L"Cannot write " + name + L": the folder does not exist");
            return false;
        }
        // The whole text is built before anything is written, so the refusals above leave the disk
        // untouched. With no matching reference the file is still written, empty, and 0 records
        // are reported.
        std::string bytes = win::WideToCp1252(out);
        if (const std::error_code failed = win::WriteFileAtomic(p, bytes)) {
            invalid(L"Cannot write " + name + L": " + win::WriteFailureText(failed, p));
            return false;
        }
        session().output(std::to_wstring(records) + L" records in extract file.\n");
        return true;
    }

    // Where a reference stands in the drawing: its own values in the space it
    // lies in, or those of its block transform carried by the references it
    // is nested in (its own values, moved, where they shear it).
    struct Placement {
        AcGePoint3d position;
        double rotation = 0;
        AcGeScale3d scale;
        AcGeVector3d normal;
        int level = 1;
    };

    // Works out the placement that record() prints. At level 1 the reference's own values are the
    // answer; deeper down, outer carries them from the enclosing block's space into the drawing.
    static Placement placementOf(const AcDbBlockReference* ref, const AcGeMatrix3d& outer, int level) {
        Placement at{ref->position(), ref->rotation(), ref->scaleFactors(), ref->normal(), level};
        if (level == 1) return at;
        // Set first as the fallback: if the combined transform is refused below, the position is
        // still the moved one, while rotation, scale and normal stay the reference's own.
        at.position = outer * at.position;
        // A local reference that is not added to the drawing. It serves to split the combined
        // matrix into position, rotation, scale and normal.
        AcDbBlockReference placed;
        if (placed.setBlockTransform(outer * ref->blockTransform()) == Acad::eOk) {
            at.position = placed.position();
            at.rotation = placed.rotation();
            at.scale = placed.scaleFactors();
            at.normal = placed.normal();
        }
        return at;
    }

    // Stops the recursion. A reference at level 16 still gets its record, but its block is not
    // entered.
    static constexpr int kMaxLevel = 16;

    // Writes the record of one reference, then calls itself for the references inside its block,
    // so a parent's record comes before those of its children. outer maps the space the reference
    // lies in to the drawing: identity at level 1.
    void extract(AcDbObjectId id, const AcGeMatrix3d& outer, int level, std::wstring& out, int& records) {
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return;
        std::map<std::wstring, std::wstring> atts;
        AcDbObjectIterator* it = ref->attributeIterator();
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* a = nullptr;
            if (acdbOpenObject(a, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            // If a reference carries the same tag twice, the later value replaces the earlier one.
            atts[upper(a->tagConst())] = a->textStringConst();
            a->close();
        }
        delete it;
        // One matching tag is enough. BL: fields don't count by themselves, as atts holds tags: a
        // template with BL:NAME alone gives no record unless a tag is spelled that way.
        bool wanted = false;
        for (const Field& f : m_fields)
            if (atts.count(f.name)) wanted = true;
        if (wanted) {
            // Must come before ref is closed, since both record() and placementOf() read from it.
            out += record(ref, placementOf(ref, outer, level), atts) + L"\r\n";
            ++records;
        }
        // The order matters: a point in the block is first placed by this reference and then by
        // the ones around it. Nested inserts at x = 10 and x = 5, unrotated and unscaled, add up
        // to 15.
        const AcGeMatrix3d inner = outer * ref->blockTransform();
        const AcDbObjectId blockId = ref->blockTableRecord();
        ref->close();
        if (level >= kMaxLevel) return;
        // The ids are collected first and followed after the block is closed, so that no block or
        // iterator stays open through the recursion.
        std::vector<AcDbObjectId> nested;
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return;
        if (!block->isFromExternalReference() && !block->isLayout()) {
            AcDbBlockTableRecordIterator* entities = nullptr;
            if (block->newIterator(entities) == Acad::eOk && entities) {
                for (; !entities->done(); entities->step()) {
                    AcDbEntity* entity = nullptr;
                    if (entities->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
                    if (AcDbBlockReference::cast(entity)) nested.push_back(entity->objectId());
                    entity->close();
                }
                delete entities;
            }
        }
        block->close();
        for (const AcDbObjectId& inside : nested)
            extract(inside, inner, level + 1, out, records);
    }

    // Builds one line without its line end, cells in template order. With fields TAG C005000 and
    // BL:X N010004, and values P1 and 2.5, CDF gives 'P1',2.5000 while SDF gives P1 with three
    // blanks after it, then four blanks and 2.5000.
    std::wstring record(AcDbBlockReference* ref, const Placement& at,
                        const std::map<std::wstring, std::wstring>& atts) {
        std::wstring line;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const Field& f = m_fields[i];
            std::wstring text;
            double value = 0;
            bool isNumber = false;
            const std::wstring& n = f.name;
            const AcGePoint3d& pos = at.position;
            // The BL: names are tested before the attributes, so a tag spelled like one of them is
            // not looked up.
            if (n == L"BL:NAME") {
                AcDbBlockTableRecord* btr = nullptr;
                if (acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                    text = btr->getName();
                    btr->close();
                }
            } else if (n == L"BL:LAYER") {
                text = ref->layerName();
            } else if (n == L"BL:HANDLE") {
                ACHAR h[32] = {0};
                ref->objectId().handle().getIntoAsciiBuffer(h, 32);
                text = h;
            } else if (n == L"BL:LEVEL") {
                value = at.level, isNumber = true;
            } else if (n == L"BL:NUMBER") {
                value = 1, isNumber = true;
            } else if (n == L"BL:X" || n == L"BL:Y" || n == L"BL:Z") {
                value = n == L"BL:X" ? pos.x : n == L"BL:Y" ? pos.y : pos.z, isNumber = true;
            } else if (n == L"BL:ORIENT") {
                // Radians to degrees: a quarter turn, pi / 2, comes out as 90.
                value = at.rotation * 180 / AcGe::kPi, isNumber = true;
            } else if (n == L"BL:XSCALE" || n == L"BL:YSCALE" || n == L"BL:ZSCALE") {
                const AcGeScale3d& s = at.scale;
                value = n == L"BL:XSCALE" ? s.sx : n == L"BL:YSCALE" ? s.sy : s.sz, isNumber = true;
            } else if (n == L"BL:XEXTRUDE" || n == L"BL:YEXTRUDE" || n == L"BL:ZEXTRUDE") {
                const AcGeVector3d& v = at.normal;
                value = n == L"BL:XEXTRUDE" ? v.x : n == L"BL:YEXTRUDE" ? v.y : v.z, isNumber = true;
            } else {
                auto it = atts.find(n);
                // A tag this reference lacks counts as empty text; the record is still written
                // because another tag matched.
                text = it == atts.end() ? L"" : it->second;
                if (f.numeric) {
                    // Empty or unreadable text becomes 0, so a numeric column holds a number in
                    // each record.
                    if (!parseReal(blanksTrimmed(text), value)) value = 0;
                    isNumber = true;
                }
            }
            // Reached by the text values BL:NAME, BL:LAYER and BL:HANDLE under an N format: a
            // block named "12" gives 12, one named "DOOR" gives 0.
            if (f.numeric && !isNumber) {
                if (!parseReal(blanksTrimmed(text), value)) value = 0;
                isNumber = true;
            }
            std::wstring cell;
            if (f.numeric) {
                cell = number(value, f.decimals);
                // SDF numbers are set flush right; CDF ignores the width.
                if (m_sdf && static_cast<int>(cell.size()) < f.width)
                    cell.insert(0, static_cast<size_t>(f.width) - cell.size(), L' ');
            } else {
                cell = text;
                // SDF text is set flush left and cut to the column: with width 5, "VALVE-12"
                // becomes "VALVE". Fixed columns are what tells SDF cells apart, as no separator
                // is written.
                if (m_sdf) {
                    if (static_cast<int>(cell.size()) > f.width)
                        cell.resize(static_cast<size_t>(f.width));
                    else
                        cell.append(static_cast<size_t>(f.width) - cell.size(), L' ');
                } else {
                    // Quotes mark character cells in CDF; numbers go without.
                    cell = L"'" + cell + L"'";
                }
            }
            if (!m_sdf && i > 0) line += L",";
            line += cell;
        }
        return line;
    }

    Stage m_stage = Stage::Type;
    bool m_selected = false;
    bool m_sdf = false;
    std::vector<Field> m_fields;
    SelectionCollector m_sel;
};

} // namespace

// Both names make the same command. It opens drawing objects for reading only, so there is nothing
// for an undo step to take back.
void registerAttextCommand() {
    registerHostCommand({.name = L"ATTEXT", .make = factory<AttextCommand>(), .undoStep = false});
    registerHostCommand({.name = L"-ATTEXT", .make = factory<AttextCommand>(), .undoStep = false});
}

} // namespace ed
