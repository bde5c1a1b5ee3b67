// TEXT, -TEXT and DTEXT: single-line texts at a start point (or a
// justification point), with height, rotation and the text lines typed at
// the prompt. DTEXT reads lines until an empty one. ATTDEF and -ATTDEF
// make an attribute definition placed the same way.
#include <cmath>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbText.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

struct Justify {
    const wchar_t* key;
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
};

// M and MC are not the same: M sets the horizontal mode kTextMid and leaves the vertical one at
// the baseline, while MC sets kTextCenter with kTextVertMid. The table is static, so a command may
// keep a pointer to one of its rows.
const Justify kJustify[] = {
    {L"L", AcDb::kTextLeft, AcDb::kTextBase},       {L"C", AcDb::kTextCenter, AcDb::kTextBase},
    {L"R", AcDb::kTextRight, AcDb::kTextBase},      {L"M", AcDb::kTextMid, AcDb::kTextBase},
    {L"TL", AcDb::kTextLeft, AcDb::kTextTop},       {L"TC", AcDb::kTextCenter, AcDb::kTextTop},
    {L"TR", AcDb::kTextRight, AcDb::kTextTop},      {L"ML", AcDb::kTextLeft, AcDb::kTextVertMid},
    {L"MC", AcDb::kTextCenter, AcDb::kTextVertMid}, {L"MR", AcDb::kTextRight, AcDb::kTextVertMid},
    {L"BL", AcDb::kTextLeft, AcDb::kTextBottom},    {L"BC", AcDb::kTextCenter, AcDb::kTextBottom},
    {L"BR", AcDb::kTextRight, AcDb::kTextBottom},
};

// The fixed height of the current text style (0 = asked for).
double styleHeight() {
    // Returns 0 also when there is no database or the style cannot be opened, and the command then
    // asks for a height.
    AcDbDatabase* db = workingDb();
    if (!db) return 0;
    AcDbTextStyleTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, db->textstyle(), AcDb::kForRead) != Acad::eOk) return 0;
    double h = rec->textSize();
    rec->close();
    return h;
}

// The width factor and obliquing angle of the current text style, which
// new texts take.
void styleLook(double& widthFactor, double& oblique) {
    // Set first, so that the caller has a plain look, width 1 and no slant, when the style cannot
    // be read.
    widthFactor = 1;
    oblique = 0;
    AcDbDatabase* db = workingDb();
    AcDbTextStyleTableRecord* rec = nullptr;
    if (!db || acdbOpenObject(rec, db->textstyle(), AcDb::kForRead) != Acad::eOk) return;
    widthFactor = rec->xScale();
    // In radians, and handed on to the text without conversion.
    oblique = rec->obliquingAngle();
    rec->close();
}

// Goes from the point, by way of the justification if asked for, to height, rotation and text, one
// answer per call of feed. AttdefCommand reuses the stages up to the rotation and replaces what
// follows through afterRotation; both put their entity in place with place.
class TextCommand : public CommandBase {
public:
    explicit TextCommand(bool dynamic) : m_dynamic(dynamic) {}
    bool wantsPoint() const override { return m_stage == Stage::Point; }
    bool blanksAllowed() const override { return m_stage == Stage::Text; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Point:
            // Once a justification is chosen, the prompt names it and no longer offers the
            // options.
            return m_justify ? L"\nSpecify " + std::wstring(m_justify->key) + L" point of text: "
                             : L"\nSpecify start point of text or [Justify/Style]: ";
        case Stage::Justify:
            return L"\nEnter an option [Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]: ";
        case Stage::Height:
            return L"\nSpecify height <" + formatReal(SysVars::instance().real(L"TEXTSIZE")) + L">: ";
        case Stage::Rotation:
            return L"\nSpecify rotation angle of text <0>: ";
        case Stage::Text:
            return L"\nEnter text: ";
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Point: {
            // Tested before the point, and only while no justification is set; afterwards J is
            // read as a point like any other answer.
            if (!m_justify && isKeyword(w, L"J", L"JUSTIFY")) {
                m_stage = Stage::Justify;
                return Step::More;
            }
            // There is no default point, so Enter ends the command with nothing drawn.
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            if (!answerPoint(t, m_at)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            // A style with a fixed height skips the height question, and TEXTSIZE then stays as it
            // is.
            m_fixedHeight = styleHeight();
            m_stage = m_fixedHeight > 0 ? Stage::Rotation : Stage::Height;
            return Step::More;
        }
        case Stage::Justify: {
            // The whole words are cut down to the keys of the table; the two-letter options are
            // keys already.
            if (w == L"LEFT") w = L"L";
            if (w == L"CENTER") w = L"C";
            if (w == L"RIGHT") w = L"R";
            if (w == L"MIDDLE") w = L"M";
            for (const Justify& j : kJustify)
                if (w == j.key) m_justify = &j;
            if (!m_justify) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            // Back to the point question, now with m_justify set, so the point that follows is the
            // justification point.
            m_stage = Stage::Point;
            return Step::More;
        }
        case Stage::Height: {
            double h = SysVars::instance().real(L"TEXTSIZE");
            // An answer that is no positive number is tried as a point, whose distance from the
            // text's point becomes the height: with the text at (0,0), the point (3,4) gives 5.
            // Writing the test as !(h > 0) refuses NaN as well.
            if (t.kind != Token::Kind::Enter && (!answerReal(t, h) || !(h > 0))) {
                AcGePoint3d p;
                if (!answerPoint(t, p) || !((h = p.distanceTo(m_at)) > 0)) {
                    invalid(L"Requires numeric distance or second point.");
                    return Step::More;
                }
            }
            m_height = h;
            // Keeps the height as the default for the next text.
            SysVars::instance().setReal(L"TEXTSIZE", h);
            m_stage = Stage::Rotation;
            return Step::More;
        }
        case Stage::Rotation: {
            double deg = 0;
            if (t.kind != Token::Kind::Enter && !answerReal(t, deg)) {
                invalid(L"Requires valid numeric angle or second point.");
                return Step::More;
            }
            // Asked for in degrees, kept in radians: 90 becomes about 1.5708.
            m_rotation = deg * AcGe::kPi / 180;
            // The subclass decides here whether a text is asked for or the command ends.
            return afterRotation();
        }
        case Stage::Text: {
            // Enter ends the command and keeps the lines already added; if it is the first answer
            // here, no text is made.
            if (t.kind == Token::Kind::Enter) return Step::Done;
            add(tokenText(t));
            return m_dynamic ? Step::More : Step::Done;
        }
        }
        return Step::Failed;
    }

    // True only while DTEXT is reading its lines; the earlier questions and the other commands
    // answer false.
    bool readsUserWhenDriven() const override { return m_dynamic && m_stage == Stage::Text; }

protected:
    // After the rotation: the text's own line (TEXT, DTEXT), or the end.
    virtual Step afterRotation() {
        m_stage = Stage::Text;
        return Step::More;
    }
    // Puts a text (or an attribute definition) where the answers placed it.
    void place(AcDbText* t) const {
        // Read for each entity, since m_at and m_rotation are UCS values and have to be converted
        // to place it.
        Ucs u = currentUcs();
        AcGePoint3d w = u.toWcs(m_at);
        t->setPosition(w);
        t->setHeight(m_fixedHeight > 0 ? m_fixedHeight : m_height);
        double widthFactor = 1, oblique = 0;
        styleLook(widthFactor, oblique);
        t->setWidthFactor(widthFactor);
        t->setOblique(oblique);
        // The rotation is measured in the UCS; the text lies in its plane.
        t->setNormal(u.zdir());
        t->setRotation(u.ocsRotation(m_rotation));
        // Left on the baseline needs no alignment point, so choosing L gives the same text as
        // choosing nothing. Any other justification sets its modes and is aligned at the point the
        // user gave.
        if (m_justify && (m_justify->h != AcDb::kTextLeft || m_justify->v != AcDb::kTextBase)) {
            t->setHorizontalMode(m_justify->h);
            t->setVerticalMode(m_justify->v);
            t->setAlignmentPoint(w);
        }
    }

private:
    enum class Stage { Point, Justify, Height, Rotation, Text };
    void add(const std::wstring& text) {
        // The origin is only a placeholder; place sets the real position before the text is
        // appended.
        auto* t = new AcDbText(AcGePoint3d::kOrigin, text.c_str());
        place(t);
        appendEntity(t);
        // The next line of DTEXT goes below this one.
        double h = m_fixedHeight > 0 ? m_fixedHeight : m_height;
        // Moves 1.5 text heights at right angles to the line, within the UCS. With height 2 and
        // rotation 0, y drops by 3; at 90 degrees x grows by 3 instead, so the next line lies to
        // the right of one that reads upwards.
        m_at = AcGePoint3d(m_at.x + 1.5 * h * std::sin(m_rotation), m_at.y - 1.5 * h * std::cos(m_rotation),
                           m_at.z);
    }
    bool m_dynamic;
    Stage m_stage = Stage::Point;
    // Null until a justification is chosen; otherwise it points into kJustify and is not owned.
    const Justify* m_justify = nullptr;
    // In UCS coordinates; place converts it to WCS.
    AcGePoint3d m_at;
    // The fixed height, when above 0, wins over m_height. The rotation is in radians.
    double m_height = 2.5, m_fixedHeight = 0, m_rotation = 0;
};

// ATTDEF, -ATTDEF: an attribute definition: its modes, tag, prompt and
// default value, then placed as a text is.
class AttdefCommand : public TextCommand {
public:
    // Runs its own questions first and then hands the tokens to TextCommand for the placing. The
    // argument has no effect on the stages, because afterRotation ends the command before the text
    // stage.
    AttdefCommand() : TextCommand(false) {}
    // Both stages must agree: the base class stands at its point stage from the start, while the
    // modes, tag, prompt and value are still being asked.
    bool wantsPoint() const override { return m_own == Own::Placing && TextCommand::wantsPoint(); }
    bool blanksAllowed() const override { return m_own == Own::Prompt || m_own == Own::Value; }
    std::wstring prompt() const override {
        auto yn = [](bool on) { return std::wstring(on ? L"Y" : L"N"); };
        switch (m_own) {
        case Own::Modes:
            return L"\nCurrent attribute modes: Invisible=" + yn(m_invisible) + L" Constant=" +
                   yn(m_constant) + L" Verify=" + yn(m_verify) + L" Preset=" + yn(m_preset) +
                   L"\nEnter an option to change [Invisible/Constant/Verify/Preset] <done>: ";
        case Own::Tag:
            return L"\nEnter attribute tag name: ";
        case Own::Prompt:
            return L"\nEnter attribute prompt: ";
        case Own::Value:
            return m_constant ? L"\nEnter attribute value: " : L"\nEnter default attribute value: ";
        case Own::Placing:
            break;
        }
        return TextCommand::prompt();
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        switch (m_own) {
        case Own::Modes:
            if (t.kind == Token::Kind::Enter) {
                m_own = Own::Tag;
            } else if (isKeyword(w, L"I", L"INVISIBLE")) {
                m_invisible = !m_invisible;
            } else if (isKeyword(w, L"C", L"CONSTANT")) {
                m_constant = !m_constant;
            } else if (isKeyword(w, L"V", L"VERIFY")) {
                m_verify = !m_verify;
            } else if (isKeyword(w, L"P", L"PRESET")) {
                m_preset = !m_preset;
            } else {
                invalid(L"Invalid option keyword.");
            }
            return Step::More;
        case Own::Tag:
            // A tag is one word; the host keeps tags in capitals.
            if (w.empty()) {
                invalid(L"Tag may not be empty.");
                return Step::More;
            }
            m_tag = w;
            // A constant attribute skips the prompt question, and m_prompt stays empty.
            m_own = m_constant ? Own::Value : Own::Prompt;
            return Step::More;
        case Own::Prompt:
            // Enter is a valid answer here and for the value: it stores an empty string.
            m_prompt = t.kind == Token::Kind::Enter ? std::wstring() : tokenText(t);
            m_own = Own::Value;
            return Step::More;
        case Own::Value:
            m_value = t.kind == Token::Kind::Enter ? std::wstring() : tokenText(t);
            m_own = Own::Placing;
            return Step::More;
        case Own::Placing:
            break;
        }
        // From here on the base class reads each answer, starting at its point stage, until the
        // rotation leads to afterRotation below.
        return TextCommand::feed(t);
    }

protected:
    // Builds the definition from both sets of answers: place gives it position, height, rotation
    // and justification, and the setters add what the own stages collected.
    Step afterRotation() override {
        auto* def = new AcDbAttributeDefinition();
        place(def);
        def->setTag(m_tag.c_str());
        def->setPrompt(m_prompt.c_str());
        def->setTextString(m_value.c_str());
        def->setInvisible(m_invisible);
        def->setConstant(m_constant);
        def->setVerifiable(m_verify);
        def->setPreset(m_preset);
        // A null id means that the definition was not added, and the command reports failure.
        return appendEntity(def).isNull() ? Step::Failed : Step::Done;
    }

private:
    enum class Own { Modes, Tag, Prompt, Value, Placing };
    Own m_own = Own::Modes;
    bool m_invisible = false, m_constant = false, m_verify = false, m_preset = false;
    std::wstring m_tag, m_prompt, m_value;
};

} // namespace

void registerTextCommands() {
    // The flag is the constructor's argument: only DTEXT goes on reading lines after the first.
    registerHostCommand(L"TEXT", factory<TextCommand>(false));
    registerHostCommand(L"-TEXT", factory<TextCommand>(false));
    registerHostCommand(L"DTEXT", factory<TextCommand>(true));
    registerHostCommand(L"ATTDEF", factory<AttdefCommand>());
    registerHostCommand(L"-ATTDEF", factory<AttdefCommand>());
}

} // namespace ed
