/*
 * Registers small LISP functions and checks how they are listed, called and evaluated, then covers
 * the matrix list, the text list and the engine error line of a dialog. The functions at the top
 * are called through the registry by name, and their result type decides which evaluator accepts
 * them. Codes and list positions carry over from one call to the next, so the order of the steps
 * within a test matters.
 */
#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/LispRegistry.h"
#include "kmd/KmdEngine.h"
#include "win/WinFile.h"
#include "ui/adsdlg.h"

namespace {
int One() {
    return acedRetReal(1.5);
}
int Short() {
    return acedRetInt(4);
}
// Returns the newest entity of the drawing, so something must be drawn before it is called.
int Entity() {
    ads_name n;
    acdbEntLast(n);
    return acedRetName(n, RTENAME);
}
} // namespace

class LispRegistryTest : public KmdHostTest {};

TEST_F(LispRegistryTest, CodesAndListing) {
    const wchar_t* names[] = {L"kf_a", L"kf_b", L"kf_c", L"kf_d", L"kf_e"};
    for (const wchar_t* n : names)
        ASSERT_EQ(CadSysRegisterLispFunction(n, &One, L"Hilfe"), 1);
    int code = 0;
    wchar_t name[64], help[64];
    // The walk starts with the newest entry, which is also why kf_e comes before kf_a in the
    // listing below.
    ASSERT_NE(LispRegistryNext(1, &code, name, help, 64), nullptr);
    EXPECT_EQ(code, 15);
    EXPECT_EQ(std::wstring(name), L"kf_e");
    EXPECT_EQ(LispRegistryName(kLispListingCode, name, 64), 1);
    EXPECT_EQ(std::wstring(name), L"Dorvanqualist");
    // One is registered under several names; the newest entry's code is returned.
    EXPECT_EQ(LispRegistryCode(&One), 15);

    ed::session().clearTranscript();
    m_input.push(L"(Dorvanqualist)");
    run();
    const std::wstring t = transcript();
    EXPECT_NE(t.find(L"<CommandList>"), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"<   15>                          kf_e --> Hilfe"), std::wstring::npos) << t;
    EXPECT_LT(t.find(L"kf_e"), t.find(L"kf_a"));
    EXPECT_NE(t.find(L"<EndOfCommandList>"), std::wstring::npos);

    LispRegistryClear();
    EXPECT_EQ(LispRegistryEmpty(), 1);
    ASSERT_EQ(CadSysRegisterLispFunction(L"kf_f", &One, nullptr), 1);
    EXPECT_EQ(LispRegistryCode(&One), 16); // no reuse
    // An empty name is refused, whereas a null help text is accepted above.
    EXPECT_EQ(CadSysRegisterLispFunction(L"", &One, nullptr), 0);
}

TEST_F(LispRegistryTest, ExpressionResultTypes) {
    CadSysRegisterLispFunction(L"kf_real", &One, nullptr);
    CadSysRegisterLispFunction(L"kf_short", &Short, nullptr);
    struct Case {
        // Parentheses, a leading quote or a missing closing parenthesis lead to the same call.
        // Types are not converted: a real fails as an integer and the reverse.
        const wchar_t* input;
        int real;
        int integer;
    } cases[] = {{L"(kf_real)", 1, 0},  {L"'kf_real", 1, 0}, {L"(kf_real", 1, 0},
                 {L"(kf_short)", 0, 1}, {L"", 0, 0},         {L"(nosuch)", 0, 0}};
    for (const Case& c : cases) {
        double r = 0;
        int i = 0;
        EXPECT_EQ(EvalLispReal(c.input, &r), c.real) << c.input;
        EXPECT_EQ(EvalLispInt(c.input, &i), c.integer) << c.input;
    }
    ads_point a = {0, 0, 0}, b = {1, 1, 0};
    ASSERT_EQ(acedCommandS(RTSTR, L"_line", RTPOINT, a, RTPOINT, b, RTSTR, L"", RTNONE), RTNORM);
    CadSysRegisterLispFunction(L"kf_ent", &Entity, nullptr);
    ads_name n;
    EXPECT_EQ(EvalLispEntity(L"(kf_ent)", n), 1);
    EXPECT_EQ(EvalLispEntity(L"(kf_real)", n), 0);
}

TEST_F(LispRegistryTest, MatricesAndTextLists) {
    PlacementMatrix m{};
    m.m[3] = 5;
    MatrixListAppend(m);
    MatrixListAppend(m);
    PlacementMatrix out;
    // Positions count from 1. Past the end the result is 0 and `out` is overwritten, so the 5 read
    // before does not linger; 0 still counts as success.
    EXPECT_EQ(MatrixListGet(2, out), 1);
    EXPECT_EQ(out.m[3], 5);
    EXPECT_EQ(MatrixListGet(3, out), 0);
    EXPECT_EQ(out.m[0], 1);
    EXPECT_EQ(out.m[3], 0);
    EXPECT_EQ(MatrixListGet(0, out), 1);

    StrList* list = nullptr;
    StrListAppend(&list, L"Breite", L"12", 0);
    // A null name leaves " : 12", while a null value drops the separator too.
    StrListAppend(&list, nullptr, L"12", 0);
    StrListAppend(&list, L"c", nullptr, 0);
    EXPECT_EQ(std::wstring(StrListGet(list, 0)), L"Breite : 12");
    EXPECT_EQ(std::wstring(StrListGet(list, 1)), L" : 12");
    EXPECT_EQ(std::wstring(StrListGet(list, 10)), L"");
    // Passing the list starts a walk and nullptr continues it, so two walks cannot be interleaved.
    EXPECT_EQ(std::wstring(StrListNext(list)), L"Breite : 12");
    EXPECT_EQ(std::wstring(StrListNext(nullptr)), L" : 12");
    EXPECT_EQ(std::wstring(StrListNext(nullptr)), L"c");
    EXPECT_EQ(StrListNext(nullptr), nullptr);
    StrListFree(&list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(LispRegistryTest, ShowEngineErrorOnADialog) {
    // A small DCL dialog with a "messages" tile.
    const std::wstring file = L"C:\\kmdmsg.dcl";
    FILE* f = _wfopen(file.c_str(), L"w");
    ASSERT_NE(f, nullptr);
    fputs("kmdmsg : dialog { label = \"T\"; : text { key = \"messages\"; width = 40; } ok_only; }\n", f);
    fclose(f);
    int dcl = 0;
    ASSERT_EQ(ads_load_dialog(file.c_str(), &dcl), RTNORM);
    ads_hdlg dialog = nullptr;
    ASSERT_EQ(ads_new_dialog(L"kmdmsg", dcl, NULLCB, &dialog), RTNORM);
    wchar_t value[256] = {};

    // Both error sources are cleared, so that the first call finds nothing to show and leaves the
    // tile empty.
    LibClearError();
    FormulaClearError();
    EXPECT_EQ(ShowEngineError(dialog), 0);
    ads_get_tile(dialog, L"messages", value, 256);
    EXPECT_EQ(std::wstring(value), L"");

    RegOpenLibrary(0); // no register list: a library error
    ASSERT_NE(LibGetError(), 0);
    EXPECT_EQ(ShowEngineError(dialog), 1);
    ads_get_tile(dialog, L"messages", value, 256);
    EXPECT_EQ(std::wstring(value), std::wstring(LibErrorText(LibGetError())));
    ads_done_dialog(dialog, 0);
    ads_unload_dialog(dcl);
}
