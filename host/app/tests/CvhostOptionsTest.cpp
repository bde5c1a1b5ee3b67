// The command line of cvhost.
#include <gtest/gtest.h>

#include "CvhostOptions.h"

namespace {

// Each option that takes a value reads it from the next argument. --load may be repeated: its
// values are appended in command-line order and kept as typed, so "a" gains no extension.
TEST(AppOptions, ParsesEveryOption) {
    CvhostOptions o;
    std::string err;
    ASSERT_TRUE(parseCvhostOptions({"--root", "/tmp/r", "--load", "a", "--load", "b.arx", "--open", "x.dwg",
                                    "--script", "s.scr", "--save", "y.dwg", "--dxf", "y.dxf"},
                                   o, err));
    EXPECT_EQ(o.root, "/tmp/r");
    EXPECT_EQ(o.modules, (std::vector<std::string>{"a", "b.arx"}));
    EXPECT_EQ(o.open, "x.dwg");
    EXPECT_EQ(o.script, "s.scr");
    EXPECT_EQ(o.save, "y.dwg");
    EXPECT_EQ(o.dxf, "y.dxf");
    EXPECT_FALSE(o.readOnly);
    CvhostOptions ro;
    // A second parse is needed because --read-only is refused without a drawing to open. Here it
    // stands before --open and still passes, so that condition can only be judged once the whole
    // list has been read.
    ASSERT_TRUE(parseCvhostOptions({"--read-only", "--open", "x.dwg"}, ro, err));
    EXPECT_TRUE(ro.readOnly);
}

TEST(AppOptions, KeepsTheHostsStartOptions) {
    CvhostOptions o;
    std::string err;
    // The single-slash options /p and /t take the next argument as their value, just as the
    // double-dash ones do. Each list element is one argument, so the blanks in the profile and
    // template paths need no quoting.
    ASSERT_TRUE(parseCvhostOptions({"/p", "C:\\Corvane\\acad\\Corvane 2024.arg", "/CRVN\"Mein Satz\"", "/t",
                                    "/tmp/a b.dwt", "/nologo", "--root", "/tmp/r", "/x.dwg"},
                                   o, err));
    EXPECT_EQ(o.profile, "C:\\Corvane\\acad\\Corvane 2024.arg");
    EXPECT_EQ(o.drawingTemplate, "/tmp/a b.dwt");
    // What remains for the host keeps its order and its inner quotes; /p and /t are absent along
    // with their values, since they have fields of their own.
    EXPECT_EQ(o.hostOptions, (std::vector<std::string>{"/CRVN\"Mein Satz\"", "/nologo"}));
    EXPECT_EQ(o.root, "/tmp/r");
    EXPECT_EQ(o.open, "/x.dwg") << "a Linux path is a drawing, not an option";
}

TEST(AppOptions, ADrawingAloneIsOpened) {
    CvhostOptions o;
    std::string err;
    ASSERT_TRUE(parseCvhostOptions({"--root", "/tmp/r", "file.dwg"}, o, err)) << err;
    EXPECT_EQ(o.open, "file.dwg");
}

TEST(AppOptions, OutsidePrograms) {
    struct Case {
        std::vector<std::string> args;
        std::string spreadsheet, modeller;
        // The version comes from the text after the colon: "running:5.3" gives 5 and 3,
        // "sketch:23" gives 23 with minor 0. Without a version it is 9.0, even when --modeller is
        // not given at all.
        long major, minor;
    } cases[] = {
        {{"--spreadsheet", "running"}, "running", "", 9, 0},
        {{"--modeller", "installed"}, "", "installed", 9, 0},
        {{"--modeller", "sketch:23"}, "", "sketch", 23, 0},
        {{"--spreadsheet", "installed", "--modeller", "running:5.3"}, "installed", "running", 5, 3},
    };
    for (const auto& c : cases) {
        CvhostOptions o;
        std::string err;
        ASSERT_TRUE(parseCvhostOptions(c.args, o, err)) << err;
        EXPECT_EQ(o.spreadsheet, c.spreadsheet);
        EXPECT_EQ(o.modeller, c.modeller);
        EXPECT_EQ(o.modellerMajor, c.major);
        EXPECT_EQ(o.modellerMinor, c.minor);
    }
}

// An empty value counts as a missing one, and a drawing given by --open collides with a bare one
// just as two bare ones do. The message names the two in command-line order.
TEST(AppOptions, RefusesUnknownOptionsAndMissingValues) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--save"}, "option --save needs a value"},
        {{"--root", ""}, "option --root needs a value"},
        {{"/p"}, "option /p needs a value"},
        {{"a.dwg", "b.dwg"}, "more than one drawing given: a.dwg and b.dwg"},
        {{"--open", "a.dwg", "b.dwg"}, "more than one drawing given: a.dwg and b.dwg"},
        {{"--read-only"}, "option --read-only needs --open"},
        {{"--spreadsheet", "on"}, "option --spreadsheet takes installed or running"},
        {{"--modeller", "sketch:x"},
         "option --modeller takes installed, running or sketch, optionally with :MAJOR.MINOR"},
        {{"--modeller", "up"},
         "option --modeller takes installed, running or sketch, optionally with :MAJOR.MINOR"},
    };
    for (const auto& c : cases) {
        CvhostOptions o;
        std::string err;
        EXPECT_FALSE(parseCvhostOptions(c.args, o, err));
        // The whole text is compared, so rewording a message in the parser means changing this
        // table too.
        EXPECT_EQ(err, c.message);
    }
}

} // namespace
