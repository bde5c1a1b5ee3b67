// STYLE, -STYLE and DDSTYLE: create or change a text style and make it the
// current one. The dialog of DDSTYLE asks the same questions on the command
// line.
#include <algorithm>
#include <cmath>
#include <cwctype>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/CommandBase.h"
#include "ed/CoordInput.h"
#include "ed/EdText.h"
#include "ed/SupportPath.h"
#include "ed/SysVars.h"
#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// The shape fonts the host ships, known by their names without ".shx".
constexpr const wchar_t* kShippedFonts[] = {
    L"txt",     L"simplex", L"complex", L"italic",  L"monotxt", L"romans",  L"romand",  L"romanc",
    L"romant",  L"scripts", L"scriptc", L"italicc", L"italict", L"greeks",  L"greekc",  L"gothice",
    L"gothicg", L"gothici", L"syastro", L"symap",   L"symath",  L"symeteo", L"symusic", L"isocp",
    L"isocp2",  L"isocp3",  L"isoct",   L"isoct2",  L"isoct3",  L"gdt"};

// The endings of font files: shape fonts and TrueType, OpenType and Type 1 fonts.
constexpr const wchar_t* kFontEndings[] = {L"shx", L"ttf", L"ttc", L"otf", L"pfb"};

// Takes a copy, so the caller's spelling stays as typed. The tables above are in lower case, and
// lowering the user's word is what makes the comparisons with them ignore case.
std::wstring lowerFontName(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

// A font the host can use: a font file's name (as drawings carry them, found
// or not: a missing font is drawn with the screen's font), a shipped shape
// font by its bare name, or a shape font found along the support path by its
// name without ".shx". Any other word is no font.
bool knownFont(const std::wstring& font) {
    if (font.empty() || font.find_first_of(L"<>|*?\"") != std::wstring::npos) return false;
    // A colon counts as a separator too, so "C:txt.shx" gives the file part "txt.shx".
    const size_t slash = font.find_last_of(L"\\/:");
    const std::wstring file = slash == std::wstring::npos ? font : font.substr(slash + 1);
    // Only the last dot counts: "my.font.ttf" has the ending "ttf". A word with a dot is decided
    // here for good, so "romans.old" is refused without a look at the shipped fonts or the support
    // path.
    const size_t dot = file.rfind(L'.');
    if (dot != std::wstring::npos) {
        // A bare ending such as ".shx" has no name before it.
        if (dot == 0) return false;
        const std::wstring ending = lowerFontName(file.substr(dot + 1));
        return std::any_of(std::begin(kFontEndings), std::end(kFontEndings),
                           [&](const wchar_t* e) { return ending == e; });
    }
    // The shipped names count only without a folder; "fonts\txt" goes on to the search below.
    if (slash == std::wstring::npos &&
        std::any_of(std::begin(kShippedFonts), std::end(kShippedFonts),
                    [&](const wchar_t* f) { return lowerFontName(file) == f; }))
        return true;
    // The path found is dropped; only whether the search succeeds matters.
    std::wstring found;
    return findSupportFile(font + L".shx", found);
}

// The settings of a text style as the command asks for them.
struct StyleValues {
    // These values are the defaults offered for a style that is not in the table yet.
    std::wstring font = L"txt";
    // Zero means that the style fixes no height, and the text commands then ask for one.
    double height = 0;
    double width = 1;
    double oblique = 0; // degrees
    bool backwards = false;
    bool upsideDown = false;
};

// Asks one question per stage. Each call of feed reads one answer for m_stage and either moves to
// the next stage or, after a bad answer, stays so that the same question comes again. The answers
// gather in m_values, and the drawing is written only by store after the last one, so cancelling
// on the way changes nothing.
class StyleCommand : public CommandBase {
public:
    // Relies on the order of Stage: Name and Font are the first two, and only their answers may
    // hold blanks.
    bool blanksAllowed() const override { return m_stage <= Stage::Font; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Name:
            return L"\nEnter name of text style <" + SysVars::instance().text(L"TEXTSTYLE") + L">: ";
        case Stage::Font:
            return L"\nSpecify full font name or font filename <" + m_values.font + L">: ";
        case Stage::Height:
            return L"\nSpecify height of text <" + formatReal(m_values.height) + L">: ";
        case Stage::Width:
            return L"\nSpecify width factor <" + formatReal(m_values.width) + L">: ";
        case Stage::Oblique:
            return L"\nSpecify obliquing angle <" + formatReal(m_values.oblique) + L">: ";
        case Stage::Backwards:
            return std::wstring(L"\nDisplay text backwards? [Yes/No] <") +
                   (m_values.backwards ? L"Y" : L"N") + L">: ";
        case Stage::UpsideDown:
            return std::wstring(L"\nDisplay text upside-down? [Yes/No] <") +
                   (m_values.upsideDown ? L"Y" : L"N") + L">: ";
        }
        return L"";
    }
    // Enter keeps the value shown in the angle brackets, which is why the stages below change
    // m_values only when something was typed.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const bool enter = t.kind == Token::Kind::Enter;
        switch (m_stage) {
        case Stage::Name: {
            m_name = enter ? SysVars::instance().text(L"TEXTSTYLE") : trim(tokenText(t));
            if (!validName(m_name)) {
                invalid(L"Invalid text style name.");
                return Step::More;
            }
            // Has to run before the next prompt, because from here on the prompts show m_values as
            // their defaults.
            readExisting();
            m_stage = Stage::Font;
            return Step::More;
        }
        case Stage::Font:
            if (!enter) {
                // Coordinates are no font file's name.
                AcGePoint3d p;
                // A comma alone does not rule a name out; the word must also read as a point.
                // "1,2" is refused here, while a name with a comma that is no coordinate goes on
                // to knownFont. The point itself is not used.
                if (t.kind == Token::Kind::Point ||
                    (tokenText(t).find(L',') != std::wstring::npos &&
                     readPoint(trim(tokenText(t)), AcGePoint3d(), p) != PointText::NotAPoint)) {
                    invalid(L"Invalid font name.");
                    return Step::More;
                }
                // A font file's name with blanks comes quoted.
                std::wstring font = trim(tokenText(t));
                // The length test keeps a lone quotation mark from counting as both the opening
                // and the closing one. A pair with nothing between leaves an empty name, which
                // knownFont refuses.
                if (font.size() >= 2 && font.front() == L'"' && font.back() == L'"')
                    font = trim(font.substr(1, font.size() - 2));
                if (!knownFont(font)) {
                    invalid(L"Invalid font name.");
                    return Step::More;
                }
                m_values.font = font;
            }
            // Enter comes here without a call of knownFont, so the font of an existing style is
            // kept whatever its name.
            m_stage = Stage::Height;
            return Step::More;
        case Stage::Height:
        case Stage::Width:
        case Stage::Oblique: {
            double v = 0;
            if (!enter) {
                if (!answerReal(t, v)) {
                    if (!answerOutOfRange()) invalid(L"Requires numeric value.");
                    return Step::More;
                }
                // The limits differ by stage: a height may be 0 but a width may not, a width may
                // reach 100, and an angle runs from -85 to 85 degrees. An answer of 0 thus passes
                // for height and angle and fails for width.
                const bool ok = std::isfinite(v) && (m_stage == Stage::Height  ? v >= 0
                                                     : m_stage == Stage::Width ? v > 0 && v <= 100
                                                                               : std::fabs(v) <= 85);
                if (!ok) {
                    invalid(L"Value out of range.");
                    return Step::More;
                }
                (m_stage == Stage::Height  ? m_values.height
                 : m_stage == Stage::Width ? m_values.width
                                           : m_values.oblique) = v;
            }
            // Steps by the enumerator's number: Height to Width, Width to Oblique, Oblique to
            // Backwards. These four must stay next to each other in Stage.
            m_stage = static_cast<Stage>(static_cast<int>(m_stage) + 1);
            return Step::More;
        }
        case Stage::Backwards:
        case Stage::UpsideDown: {
            // A reference, so the answer goes straight into m_values; Enter leaves the flag as it
            // was.
            bool& flag = m_stage == Stage::Backwards ? m_values.backwards : m_values.upsideDown;
            if (!enter) {
                const std::wstring w = answerWord(t);
                if (isKeyword(w, L"Y", L"YES"))
                    flag = true;
                else if (isKeyword(w, L"N", L"NO"))
                    flag = false;
                else {
                    invalid(L"Invalid option keyword.");
                    return Step::More;
                }
            }
            if (m_stage == Stage::Backwards) {
                m_stage = Stage::UpsideDown;
                return Step::More;
            }
            return store() ? Step::Done : Step::Failed;
        }
        }
        return Step::Failed;
    }

private:
    // The order is that of the questions, and both blanksAllowed and the step after a numeric
    // answer depend on it.
    enum class Stage { Name, Font, Height, Width, Oblique, Backwards, UpsideDown };

    // Strips blanks only, not tabs; a string of nothing but blanks becomes empty, which validName
    // and knownFont both refuse.
    static std::wstring trim(std::wstring s) {
        while (!s.empty() && s.back() == L' ')
            s.pop_back();
        while (!s.empty() && s.front() == L' ')
            s.erase(0, 1);
        return s;
    }
    static bool validName(const std::wstring& name) {
        // At most 255 characters, none of them from the set below.
        return !name.empty() && name.size() < 256 &&
               name.find_first_of(L"<>/\\\":;?*|,=`") == std::wstring::npos;
    }
    // An existing style's settings are the defaults of the questions.
    void readExisting() {
        // Without a database, a table or a record of that name, m_values keeps its initial values,
        // and the questions go on as for a new style.
        AcDbDatabase* db = workingDb();
        AcDbTextStyleTable* table = nullptr;
        if (!db || db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return;
        AcDbTextStyleTableRecord* rec = nullptr;
        if (table->getAt(m_name.c_str(), rec, AcDb::kForRead) == Acad::eOk) {
            m_values.font = rec->fileName();
            m_values.height = rec->textSize();
            m_values.width = rec->xScale();
            // The record holds radians while the question and its limit are in degrees; store
            // converts back.
            m_values.oblique = rec->obliquingAngle() * 180.0 / AcGe::kPi;
            // Bit 2 is backwards and bit 4 is upside-down, the same bits that store writes.
            m_values.backwards = (rec->flagBits() & 2) != 0;
            m_values.upsideDown = (rec->flagBits() & 4) != 0;
            rec->close();
        }
        table->close();
    }
    bool store() {
        AcDbDatabase* db = workingDb();
        AcDbTextStyleTable* table = nullptr;
        // Opened for writing because a new record may have to be added.
        if (!db || db->getTextStyleTable(table, AcDb::kForWrite) != Acad::eOk) return false;
        AcDbTextStyleTableRecord* rec = nullptr;
        bool created = false;
        if (table->getAt(m_name.c_str(), rec, AcDb::kForWrite) != Acad::eOk) {
            // Until add succeeds the new record belongs to this function and not to the table.
            rec = new AcDbTextStyleTableRecord;
            rec->setName(m_name.c_str());
            created = true;
        }
        rec->setFileName(m_values.font.c_str());
        rec->setTextSize(m_values.height);
        rec->setXScale(m_values.width);
        rec->setObliquingAngle(m_values.oblique * AcGe::kPi / 180.0);
        // Clears the two bits asked about and keeps the rest. With old flags 5, backwards on and
        // upside-down off, 5 & ~6 leaves 1, and adding 2 gives 3.
        rec->setFlagBits(static_cast<Adesk::UInt8>((rec->flagBits() & ~6) | (m_values.backwards ? 2 : 0) |
                                                   (m_values.upsideDown ? 4 : 0)));
        // An existing record was changed in place and skips this. A new one that the table refuses
        // is still ours, so it is deleted and not closed.
        if (created && table->add(rec) != Acad::eOk) {
            delete rec;
            table->close();
            invalid(L"Unable to create text style " + m_name + L".");
            return false;
        }
        rec->close();
        table->close();
        // Reached only once the record is in the table, so TEXTSTYLE does not get the name of a
        // style that could not be added.
        SysVars::instance().setText(L"TEXTSTYLE", m_name);
        print(L"\n" + m_name + L" is now the current text style.\n");
        return true;
    }

    Stage m_stage = Stage::Name;
    std::wstring m_name;
    StyleValues m_values;
};

} // namespace

void registerStyleCommands() {
    // The three names share one class, so they ask the same questions in the same order.
    for (const wchar_t* name : {L"STYLE", L"-STYLE", L"DDSTYLE"})
        registerHostCommand(name, factory<StyleCommand>());
}

} // namespace ed
