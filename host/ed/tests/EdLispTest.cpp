// LISP: the reader, the evaluator, registered functions and symbols.
#include "EdFixture.h"
#include "ed/Lisp.h"

namespace {

// Gathers the three LISP notifications in one string, in the order they arrive, so that a test
// checks their sequence and number with a single comparison. Only the start entry carries text,
// the expression as the host passes it.
class LispLog : public AcEditorReactor {
public:
    void lispWillStart(const ACHAR* first) override { log += L"start:" + std::wstring(first) + L";"; }
    void lispEnded() override { log += L"ended;"; }
    void lispCancelled() override { log += L"cancelled;"; }
    std::wstring log;
};

// The load message defines both functions under a name and a number, and the invoke message later
// brings back only the number, through acedGetFunCode. The codes 7 and 8 here must therefore match
// the branches below, and 7 also the acedUndef call in a later test.
AcRx::AppRetCode lispApp(AcRx::AppMsgCode msg, void*) {
    if (msg == AcRx::kLoadDwgMsg) {
        acedDefun(L"EDT-ADD", 7);
        acedDefun(L"C:EDTCMD", 8);
    }
    if (msg == AcRx::kInvkSubrMsg) {
        if (acedGetFunCode() == 7) {
            double sum = 0;
            // An argument that is not RTREAL is read as an integer, so the function expects
            // numbers alone. The arguments 1, 2.5 and 3 give 6.5, and the result is a real even
            // when the sum is whole.
            for (resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext)
                sum += rb->restype == RTREAL ? rb->resval.rreal : rb->resval.rint;
            acedRetReal(sum);
        } else if (acedGetFunCode() == 8) {
            // The trailing 0 ends the argument list of acutBuildList. The chain stays with this
            // function and is released once acedRetList has taken it over as the result.
            resbuf* r = acutBuildList(RTSHORT, 1, RTSTR, L"done", 0);
            acedRetList(r);
            acutRelRb(r);
        }
    }
    return AcRx::kRetOK;
}

class EdLisp : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        acedEditor->addReactor(&m_log);
    }
    // The editor was given the address of a member, so the reactor has to be removed before the
    // fixture object goes away.
    void TearDown() override {
        acedEditor->removeReactor(&m_log);
        EdTest::TearDown();
    }
    LispLog m_log;
};

TEST(EdLispReader, MalformedTextIsRefused) {
    // Each text breaks one rule: a list left open, a closing parenthesis too many, a string left
    // open, no expression at all, and a second expression after a complete one.
    const wchar_t* bad[] = {L"(a b", L"a)", L"(\"open", L"", L"(a) b"};
    for (const wchar_t* t : bad) {
        // Both are made anew for each text, so a message left by an earlier refusal cannot pass
        // for the one expected here.
        ed::LispValue v;
        std::wstring err;
        EXPECT_FALSE(ed::lispRead(t, v, err)) << t;
        EXPECT_FALSE(err.empty());
    }
    // The 200 opening parentheses are matched by 200 closing ones, so only the depth can be the
    // ground for the refusal.
    std::wstring deep(200, L'(');
    ed::LispValue v;
    std::wstring err;
    EXPECT_FALSE(ed::lispRead(deep + std::wstring(200, L')'), v, err)) << "nesting is bounded";
    // One accepted text shows several rules of the printed form at once: symbols turn to upper
    // case, 'x becomes (QUOTE X), the quote and newline inside the string are written as escapes
    // again, and nil stays in lower case.
    ASSERT_TRUE(ed::lispRead(L"(f \"a\\\"b\\n\" 'x 1 2.5 nil)", v, err))
        << std::string(err.begin(), err.end());
    EXPECT_EQ(ed::lispPrint(v), L"(F \"a\\\"b\\n\" (QUOTE X) 1 2.5 nil)");
}

TEST(EdLispReader, DottedPairsReadAndPrint) {
    struct Case {
        const wchar_t* text;
        const wchar_t* printed; // null: refused
    };
    // A cdr that is itself a list melts into the list form, so (a . (b c)) prints as (A B C) and
    // (a . nil) as (A). In (1 .5) the dot belongs to the number, which makes a list of two and no
    // pair. The refused rows have nothing before the dot, two values after it, or none after it.
    const Case cases[] = {
        {L"(0 . \"CIRCLE\")", L"(0 . \"CIRCLE\")"},
        {L"(a b . c)", L"(A B . C)"},
        {L"(a . (b c))", L"(A B C)"},
        {L"(a . (b . c))", L"(A B . C)"},
        {L"(a . nil)", L"(A)"},
        {L"(1 .5)", L"(1 0.5)"},
        {L"'((8 . \"0\") (62 . 1))", L"(QUOTE ((8 . \"0\") (62 . 1)))"},
        {L"( . a)", nullptr},
        {L"(a . b c)", nullptr},
        {L"(a .)", nullptr},
    };
    for (const Case& c : cases) {
        ed::LispValue v;
        std::wstring err;
        const bool read = ed::lispRead(c.text, v, err);
        EXPECT_EQ(read, c.printed != nullptr) << ed::toUtf8(c.text);
        // The printed form is compared only when there is one to compare with, which keeps the
        // null of a refused case out of the string comparison.
        if (read && c.printed) {
            EXPECT_EQ(ed::lispPrint(v), c.printed) << ed::toUtf8(c.text);
        }
    }
}

TEST_F(EdLisp, ListFunctions) {
    struct Case {
        const wchar_t* expr;
        const wchar_t* printed; // null: an error
    };
    // A dotted tail is not treated alike by all functions: nth walks past it and gives nil for
    // (nth 1 '(a . b)), while length reports an error for (1 . 2). cadr takes the car of the cdr,
    // so (1 2 . 3) gives 2, but (1 . 2) fails because its cdr is the number 2. A search without a
    // match in assoc or member is no error and gives nil.
    const Case cases[] = {
        {L"(cons 1 2)", L"(1 . 2)"},
        {L"(cons 1 '(2 3))", L"(1 2 3)"},
        {L"(cons 1 nil)", L"(1)"},
        {L"(cons '(8 . \"0\") '((0 . \"LINE\")))", L"((8 . \"0\") (0 . \"LINE\"))"},
        {L"(car '(0 . \"CIRCLE\"))", L"0"},
        {L"(cdr '(0 . \"CIRCLE\"))", L"\"CIRCLE\""},
        {L"(cdr '(1 2 . 3))", L"(2 . 3)"},
        {L"(cadr '(1 2 . 3))", L"2"},
        {L"(assoc 8 '((0 . \"LINE\") (8 . \"0\")))", L"(8 . \"0\")"},
        {L"(assoc 10 '((0 . \"LINE\") (10 1.5 2.5 0.5)))", L"(10 1.5 2.5 0.5)"},
        {L"(assoc 9 '((0 . \"LINE\")))", L"nil"},
        {L"(member 2 '(1 2 3))", L"(2 3)"},
        {L"(member \"b\" '(\"a\" \"b\"))", L"(\"b\")"},
        {L"(member 5 '(1 2))", L"nil"},
        {L"(length '(1 2 3))", L"3"},
        {L"(length nil)", L"0"},
        {L"(nth 1 '(a b c))", L"B"},
        {L"(nth 5 '(a))", L"nil"},
        {L"(nth 1 '(a . b))", L"nil"},
        {L"(length '(1 . 2))", nullptr},
        {L"(length \"abc\")", nullptr},
        {L"(nth 'a '(1))", nullptr},
        {L"(cons 1)", nullptr},
        {L"(member 1 2)", nullptr},
        {L"(cadr '(1 . 2))", nullptr},
    };
    for (const Case& c : cases) {
        ed::LispValue r;
        const bool ok = ed::lispEvalTopLevel(c.expr, r);
        EXPECT_EQ(ok, c.printed != nullptr) << ed::toUtf8(c.expr);
        if (ok && c.printed) {
            EXPECT_EQ(ed::lispPrint(r), c.printed) << ed::toUtf8(c.expr);
        }
    }
}

TEST_F(EdLisp, AssociationListsReachApplicationsAsGroups) {
    // A dotted pair of a group code and a value of its kind is one result
    // buffer of that code, as entity data and filters hold it.
    ed::LispValue r;
    // The first two pairs have a group code as key. The third has a string there, so it cannot
    // become a single buffer and shows the other form.
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(setq newtmp '((0 . \"CIRCLE\") (62 . 1) (\"k\" . 2)))", r));
    resbuf* out = nullptr;
    ASSERT_EQ(acedGetSym(L"newtmp", &out), RTNORM);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->restype, 0);
    EXPECT_STREQ(out->resval.rstring, L"CIRCLE");
    ASSERT_NE(out->rbnext, nullptr);
    EXPECT_EQ(out->rbnext->restype, 62);
    EXPECT_EQ(out->rbnext->resval.rint, 1);
    // Any other pair: the list form, its cdr closed by RTDOTE.
    std::vector<int> rest;
    for (resbuf* rb = out->rbnext->rbnext; rb; rb = rb->rbnext)
        rest.push_back(rb->restype);
    // The pair of "k" and 2 takes four buffers. The outer list has no brackets of its own: the
    // chain begins directly with the buffer for code 0 and ends with the RTDOTE of this last pair.
    EXPECT_EQ(rest, (std::vector<int>{RTLB, RTSTR, RTSHORT, RTDOTE}));
    // And back: the same list.
    ASSERT_EQ(acedPutSym(L"again", out), RTNORM);
    // The chain is released before the symbol is evaluated, so the value printed below cannot lean
    // on its buffers.
    acutRelRb(out);
    ASSERT_TRUE(ed::lispEvalTopLevel(L"again", r));
    EXPECT_EQ(ed::lispPrint(r), L"((0 . \"CIRCLE\") (62 . 1) (\"k\" . 2))");
}

TEST_F(EdLisp, ValuesBuiltByEvaluationStayBounded) {
    ed::LispValue r;
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(setq a nil)", r));
    ASSERT_TRUE(ed::lispEvalTopLevel(L"(setq b '(1 2 3 4))", r));
    // Each round wraps a in one more list, so the number of rounds that succeed is the depth
    // reached. The loop's own limit of 1500 lies above the expected 1000 and so cannot be what
    // stops it.
    int deeper = 0;
    while (deeper < 1500 && ed::lispEvalTopLevel(L"(setq a (list a))", r))
        ++deeper;
    EXPECT_EQ(deeper, 1000);
    EXPECT_NE(transcript().find(L"; error: too deeply nested"), std::wstring::npos);
    // The refused assignment leaves the symbol at its last good value, nil inside exactly 1000
    // lists.
    ASSERT_TRUE(ed::lispEvalTopLevel(L"a", r));
    const std::wstring deep = ed::lispPrint(r);
    EXPECT_EQ(deep, std::wstring(1000, L'(') + L"nil" + std::wstring(1000, L')'));

    // A list put into itself doubles each time without taking memory: what
    // it would print to is bounded as well, and its printed form stops.
    int doubled = 0;
    // The list starts with 4 numbers, so after n rounds its printed form would hold 4 * 2^n of
    // them, already over four million after 20. The refusal has to come long before the 64 rounds
    // are used up.
    while (doubled < 64 && ed::lispEvalTopLevel(L"(setq b (list b b))", r))
        ++doubled;
    ASSERT_LT(doubled, 30);
    EXPECT_NE(transcript().find(L"; error: list too large"), std::wstring::npos);
    ASSERT_TRUE(ed::lispEvalTopLevel(L"b", r));
    const std::wstring printed = ed::lispPrint(r);
    EXPECT_EQ(printed.substr(0, 8), L"((((((((");
    // The text breaks off with the dots and the closing parentheses are left out, so this printed
    // form cannot be read back as a list.
    EXPECT_EQ(printed.substr(printed.size() - 4), L" ...");
    EXPECT_LT(printed.size(), std::size_t{5} << 20);
}

TEST_F(EdLisp, NumbersBeyondTheIntegerRangeAreHeldAtItsEnds) {
    // Text and reals too large for a signed 64-bit integer end at its largest or smallest value.
    // Fractions are cut towards zero, so 12.9 gives 12 and -7.5 gives -7, not -8.
    const struct {
        const wchar_t* expr;
        const wchar_t* printed;
    } cases[] = {
        {L"(atoi \"144444444444444444444444442\")", L"9223372036854775807"},
        {L"(atoi \"-144444444444444444444444442\")", L"-9223372036854775808"},
        {L"(atoi \"12.9\")", L"12"},
        {L"(itoa 1e30)", L"\"9223372036854775807\""},
        {L"(itoa -7.5)", L"\"-7\""},
    };
    for (const auto& c : cases) {
        ed::LispValue r;
        ASSERT_TRUE(ed::lispEvalTopLevel(c.expr, r)) << c.expr;
        EXPECT_EQ(ed::lispPrint(r), c.printed) << c.expr;
    }
}

TEST_F(EdLisp, RegisteredFunctionsAndNotifications) {
    void* app = acrxDynamicLinker->addBuiltinApp(L"edlisptest", lispApp);
    ASSERT_NE(app, nullptr);
    // All three expressions are queued before run reads them. The first keeps its sum in a symbol
    // for the check through acedGetSym, and the last names an undefined function, so its start is
    // followed by cancelled in place of ended.
    m_input.push(L"(setq total (edt-add 1 2.5 3))").push(L"(c:edtcmd)").push(L"(nosuch 1)");
    run();
    EXPECT_EQ(
        m_log.log,
        L"start:(setq total (edt-add 1 2.5 3));ended;start:(c:edtcmd);ended;start:(nosuch 1);cancelled;");
    EXPECT_NE(transcript().find(L"6.5"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"(1 \"done\")"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"; error: no function definition: NOSUCH"), std::wstring::npos);

    resbuf* value = nullptr;
    ASSERT_EQ(acedGetSym(L"total", &value), RTNORM);
    ASSERT_EQ(value->restype, RTREAL);
    EXPECT_EQ(value->resval.rreal, 6.5);
    acutRelRb(value);

    // acedInvoke takes the function's name from the first buffer and its arguments from those that
    // follow. The list result comes back as a plain chain without brackets: the short 1, then the
    // string.
    resbuf* args = acutBuildList(RTSTR, L"C:EDTCMD", 0);
    resbuf* result = nullptr;
    EXPECT_EQ(acedInvoke(args, &result), RTNORM);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->restype, RTSHORT);
    ASSERT_NE(result->rbnext, nullptr);
    EXPECT_STREQ(result->rbnext->resval.rstring, L"done");
    acutRelRb(result);
    acutRelRb(args);
    args = acutBuildList(RTSTR, L"NOSUCH", 0);
    EXPECT_EQ(acedInvoke(args, &result), RTERROR);
    acutRelRb(args);

    // Functions are defined per drawing: a new drawing gets them again.
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    args = acutBuildList(RTSTR, L"EDT-ADD", RTSHORT, 2, 0);
    EXPECT_EQ(acedInvoke(args, &result), RTNORM);
    acutRelRb(result);
    acutRelRb(args);
    // The function is removed by its name together with the code it was defined under. The call
    // just before succeeds and the same call after it fails, so the failure comes from the
    // removal.
    EXPECT_EQ(acedUndef(L"EDT-ADD", 7), RTNORM);
    args = acutBuildList(RTSTR, L"EDT-ADD", RTSHORT, 2, 0);
    EXPECT_EQ(acedInvoke(args, &result), RTERROR);
    acutRelRb(args);
}

TEST_F(EdLisp, ACFunctionIsACommand) {
    ASSERT_NE(acrxDynamicLinker->addBuiltinApp(L"edlisptest", lispApp), nullptr);
    // The function was defined as C:EDTCMD, and the prefix is what lets its name be typed as a
    // command, in either case. The unknown name never reaches LISP and so leaves nothing in the
    // log.
    m_input.push(L"edtcmd").push(L"nosuchcmd");
    run();
    // Typed as a command, the function runs as the expression the host reports.
    EXPECT_EQ(m_log.log, L"start:(C:EDTCMD);ended;");
    EXPECT_NE(transcript().find(L"(1 \"done\")"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Unknown command \"NOSUCHCMD\""), std::wstring::npos);
}

TEST_F(EdLisp, PutSymGetSymAndQueuedExpressions) {
    resbuf* v = acutBuildList(RTSTR, L"", 0);
    // Symbol names do not depend on case: this one is set in lower case and read back in upper
    // case.
    EXPECT_EQ(acedPutSym(L"cv_setgroupname", v), RTNORM);
    acutRelRb(v);
    resbuf* out = nullptr;
    ASSERT_EQ(acedGetSym(L"CV_SETGROUPNAME", &out), RTNORM);
    EXPECT_EQ(out->restype, RTSTR);
    acutRelRb(out);
    // An unset symbol is not an error. The call succeeds and gives one RTNIL buffer, which the
    // caller releases like any other result.
    ASSERT_EQ(acedGetSym(L"unset_symbol", &out), RTNORM);
    EXPECT_EQ(out->restype, RTNIL);
    acutRelRb(out);

    // The expression waits in the queue until run. The log then holds this one evaluation alone,
    // which shows that acedPutSym and acedGetSym above raised no LISP notifications.
    ads_queueexpr(L"(setq q \"from queue\")");
    run();
    EXPECT_EQ(m_log.log, L"start:(setq q \"from queue\");ended;");
    ASSERT_EQ(acedGetSym(L"q", &out), RTNORM);
    EXPECT_STREQ(out->resval.rstring, L"from queue");
    acutRelRb(out);
}

TEST_F(EdLisp, CommandFromLispRunsHostCommand) {
    // The points are quoted so that they reach the command as lists and are not evaluated as
    // function calls. The last argument answers the prompt for a further point, so one segment is
    // drawn.
    m_input.push(L"(command \"_line\" '(0 0) '(5 5) \"\")");
    run();
    EXPECT_EQ(entityCount(), 1);
}

} // namespace
