// Loading files: lines, nested loads, failing files unwound to their mark.
#include <filesystem>
#include <fstream>

#include "ForthFixture.h"
#include "testsupport/TempRoot.h"

namespace {

using Cells = std::vector<F83::Cell>;
namespace fs = std::filesystem;

class F83Files : public ForthTest {
protected:
    F83Files() {
        // LOAD as the panel plug-in gives it: a file name from the stack.
        forth.DefinePrimitive("LOAD", [this](F83::Cell) {
            // The name is copied into a string of its own, so a nested load that pops another name
            // cannot change it. The status of LoadFile is not passed on here; a failure reaches
            // the outer file through the machine.
            const std::wstring name = forth.PopString();
            forth.LoadFile(name.c_str());
        });
    }

    // Binary mode keeps line ends exactly as given, which the mixed line end test needs. The
    // stream is a temporary, closed at the end of its statement, so the content is on disk before
    // the path is used.
    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    int Load(const std::string& path) {
        out.clear();
        return forth.LoadFile(fs::path(path).wstring().c_str());
    }

    // A stand-in machine of the test's own; its folder holds the test's files.
    cvtest::TempRoot m_temp{"f83"};
    // Must stay declared after m_temp, since members are initialised in order and this one reads
    // its path.
    const fs::path m_dir = m_temp.path();
};

TEST_F(F83Files, LinesAndDefinitions) {
    // The last line has no line end and is still run: 3 CUBE gives 3 * 9 = 27.
    const std::string f = Write("a.f83", ": SQ DUP * ;\n( a comment\nover lines ) : CUBE DUP SQ * ;\n3 CUBE");
    EXPECT_EQ(Load(f), 0);
    EXPECT_EQ(Stack(), (Cells{27}));
    // CR, LF, CR LF and LF CR each separate lines; the 27 from the first file stays underneath.
    EXPECT_EQ(Load(Write("ends.f83", "1\r2\n3\r\n4\n\r5")), 0);
    EXPECT_EQ(Stack(), (Cells{27, 1, 2, 3, 4, 5}));
}

TEST_F(F83Files, LongLinesAreCut) {
    // The first line has 133 characters. 23 ends at the 131st and is read whole; the 4, at the
    // 133rd, is dropped and not carried over to the next line.
    const std::string line = "1" + std::string(128, ' ') + "23 4\n5";
    EXPECT_EQ(Load(Write("long.f83", line)), 0);
    EXPECT_EQ(Stack(), (Cells{1, 23, 5}));
}

TEST_F(F83Files, MissingFile) {
    // A file that cannot be opened gives only a status and prints nothing; a folder counts as one.
    EXPECT_EQ(Load((m_dir / "missing.f83").string()), F83::kCannotOpen);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Load(m_dir.string()), F83::kCannotOpen);
}

TEST_F(F83Files, AFailingFileLeavesNothingBehind) {
    EXPECT_EQ(Eval("1 2 HERE"), 0);
    const Cells before = Stack();
    // The file drops two of the caller's cells and writes 9 over one of them, so restoring the
    // stack pointer alone would not be enough: the contents must come back too.
    const std::string f =
        Write("bad.f83", ": ONE 1 ;\nDROP DROP 9 VARIABLE TWO\nUNDEFINED-WORD\n: THREE 3 ;\n");
    EXPECT_EQ(Load(f), F83::kUndefinedWord);
    EXPECT_EQ(out, " 'UNDEFINED-WORD' undefined ");
    EXPECT_EQ(Stack(), before);
    EXPECT_EQ(forth.FindWord("ONE"), 0);
    EXPECT_EQ(forth.FindWord("TWO"), 0);
    // An equal HERE shows that the heap taken by ONE and TWO was given back.
    EXPECT_EQ(Eval("HERE"), 0);
    EXPECT_EQ(Stack().back(), before.back());
}

TEST_F(F83Files, RunawayComment) {
    // A comment may run over line ends but not past the end of its file, and the words defined
    // before it are undone as well.
    EXPECT_EQ(Load(Write("c.f83", ": KEEP 1 ;\n( never closed\n")), F83::kRunawayComment);
    EXPECT_EQ(out, "\nRunaway `(' comment.\n");
    EXPECT_EQ(forth.FindWord("KEEP"), 0);
    EXPECT_EQ(Eval("5"), 0); // the comment state is the caller's again
    EXPECT_EQ(Stack(), (Cells{5}));
}

TEST_F(F83Files, NestedLoads) {
    const std::string inner = Write("inner.f83", ": INNER 2 ;\n");
    const std::string outer =
        Write("outer.f83", ": BEFORE 1 ;\n\"" + inner + "\" LOAD\n: AFTER INNER 1+ ;\n");
    EXPECT_EQ(Load(outer), 0);
    EXPECT_EQ(Eval("BEFORE INNER AFTER"), 0);
    EXPECT_EQ(Stack(), (Cells{1, 2, 3}));
}

TEST_F(F83Files, LoadFromInsideAWord) {
    const std::string inner = Write("inner.f83", "10 20\n");
    // L is still running while the file is read: 10 and 20 land on the shared stack, then L goes
    // on with + and leaves 30.
    const std::string text = ": L \"" + inner + "\" LOAD + ; L";
    EXPECT_EQ(Eval(text.c_str()), 0);
    EXPECT_EQ(Stack(), (Cells{30}));
}

TEST_F(F83Files, FailingInnerFileFailsTheOuter) {
    const std::string inner = Write("inner.f83", ": INNER 2 ;\nNOSUCH\n");
    const std::string outer = Write("outer.f83", ": BEFORE 1 ;\n\"" + inner + "\" LOAD\n: AFTER 3 ;\n");
    // BEFORE was defined before the inner load failed, yet it goes too: the failure undoes the
    // outer file back to its own start.
    EXPECT_EQ(Load(outer), F83::kUndefinedWord);
    EXPECT_EQ(forth.FindWord("BEFORE"), 0);
    EXPECT_EQ(forth.FindWord("INNER"), 0);
    EXPECT_EQ(forth.FindWord("AFTER"), 0);
}

TEST_F(F83Files, LoadingItselfIsBounded) {
    const fs::path self = m_dir / "self.f83";
    // Each level defines W before loading the file again, so all the nested levels have to be
    // undone for W to be gone.
    Write("self.f83", ": W 1 ;\n\"" + self.string() + "\" LOAD\n");
    EXPECT_EQ(Load(self.string()), F83::kReturnStackOverflow);
    EXPECT_EQ(forth.FindWord("W"), 0);
    EXPECT_EQ(Eval("1 2 +"), 0);
}

// The panel plug-in names its start files with Windows paths.
TEST_F(F83Files, WindowsPaths) {
    fs::create_directories(m_dir / "drives" / "c" / "Corvane");
    std::ofstream(m_dir / "drives" / "c" / "Corvane" / "Start.f83") << ": STARTED 1 ;\n";
    // The drive letter is looked up as a folder under drives, and the case of folder and file
    // names does not matter.
    EXPECT_EQ(forth.LoadFile(L"C:\\CORVANE\\start.f83"), 0);
    EXPECT_EQ(forth.FindWord("STARTED"), 1);
}

TEST_F(F83Files, EndlessFileEndsAtTheStepLimit) {
    forth.SetStepLimit(50000);
    EXPECT_EQ(Load(Write("loop.f83", ": FOREVER BEGIN AGAIN ;\nFOREVER\n")), F83::kStepLimit);
    // Running out of steps undoes the file like other errors.
    EXPECT_EQ(forth.FindWord("FOREVER"), 0);
}

} // namespace
