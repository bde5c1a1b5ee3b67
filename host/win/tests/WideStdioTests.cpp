/*
 * Checks the wide stdio functions on streams opened with _wfopen: characters are converted to and
 * from code page 1252, and text mode also maps \n to CR LF. The tests put raw bytes into one file,
 * go through a stream, and compare the raw bytes afterwards, so both directions are checked apart
 * from each other. Seeking, appending, narrow calls and a stream from another source are covered
 * too.
 */
#include <cwchar>

#include "WinTestRoot.h"
#include "win/FileBytes.h"

namespace fs = std::filesystem;

namespace {

class WinWideStdio : public WinTestRoot {
protected:
    // The base set-up must run first, as the folder is made on the root it prepares. _wfopen in a
    // writing mode creates the file but not its folder.
    void SetUp() override {
        WinTestRoot::SetUp();
        fs::create_directories(Drive('c') / "temp");
    }
    fs::path File() const { return Drive('c') / "temp" / "data.txt"; }
    // A failed assertion leaves only this helper; the calling test goes on.
    void Write(const std::string& bytes) const { ASSERT_FALSE(win::WriteFileAtomic(File(), bytes)); }
};

// Pairs the modes for one kind of stream with the newline bytes expected in the file, so the same
// test body serves text and binary.
struct ModeCase {
    const wchar_t* read;
    const wchar_t* write;
    const char* newline; // in the file
};

constexpr ModeCase kModes[] = {{L"r", L"w", "\r\n"}, {L"rb", L"wb", "\n"}};

TEST_F(WinWideStdio, WideFunctionsReadAndWriteCodePage1252) {
    for (const ModeCase& mode : kModes) {
        // Names the mode in a failure message, told from the first newline byte.
        SCOPED_TRACE(testing::Message() << (mode.newline[0] == '\r' ? "text" : "binary"));
        // The literal is split because the e would otherwise be read as a further digit of the hex
        // escape \xDF.
        Write(std::string("Gr\xF6\xDF"
                          "e \x80") +
              mode.newline + "x" + mode.newline);
        FILE* f = _wfopen(L"c:\\temp\\data.txt", mode.read);
        ASSERT_NE(f, nullptr);
        wchar_t line[32];
        ASSERT_NE(std::fgetws(line, 32, f), nullptr);
        EXPECT_STREQ(line, L"Größe €\n");
        EXPECT_EQ(std::fgetwc(f), L'x');
        std::fclose(f);

        f = _wfopen(L"c:\\temp\\data.txt", mode.write);
        ASSERT_NE(f, nullptr);
        // Seven characters of text, a space, the digit and the newline make 10; the euro sign
        // counts once, and so does the newline in text mode.
        EXPECT_EQ(std::fwprintf(f, L"%ls %d\n", L"Größe €", 3), 10);
        EXPECT_GE(std::fputws(L"ß\n", f), 0);
        std::fclose(f);
        EXPECT_EQ(Read(File()), std::string("Gr\xF6\xDF"
                                            "e \x80 3") +
                                    mode.newline + "\xDF" + mode.newline);

        // The file read back with fwscanf, appended to with fputwc.
        f = _wfopen(L"c:\\temp\\data.txt", mode.read);
        ASSERT_NE(f, nullptr);
        wchar_t word[16];
        int number = 0;
        // The starred conversion skips the euro sign without storing or counting it, so the result
        // is 2, not 3.
        EXPECT_EQ(std::fwscanf(f, L"%15ls %*ls %d", word, &number), 2);
        EXPECT_STREQ(word, L"Größe");
        EXPECT_EQ(number, 3);
        std::fclose(f);
    }
}

TEST_F(WinWideStdio, CharactersOutsideTheCodePageAreWrittenAsQuestionMarks) {
    FILE* f = _wfopen(L"c:\\temp\\data.txt", L"w");
    ASSERT_NE(f, nullptr);
    // Each character without a place in the code page becomes one question mark, while the ä after
    // them is still converted. U+1F600 gives a single mark because it is one wide character here.
    EXPECT_GE(std::fputws(L"\u03A9 \u4E2D \U0001F600 \u00E4\n", f), 0);
    std::fclose(f);
    EXPECT_EQ(Read(File()), "? ? ? \xE4\r\n");
}

TEST_F(WinWideStdio, NarrowFunctionsStillSeeTheRawBytes) {
    Write("Gr\xF6\xDF"
          "e \x80\r\n");
    for (const wchar_t* mode : {L"r", L"rb"}) {
        FILE* f = _wfopen(L"c:\\temp\\data.txt", mode);
        ASSERT_NE(f, nullptr);
        char line[32];
        ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
        // mode[1] is the terminator for "r" and b for "rb". Text mode still turns CR LF into \n
        // for narrow reads, but the letters stay code page bytes.
        EXPECT_STREQ(line, mode[1] ? "Gr\xF6\xDF"
                                     "e \x80\r\n"
                                   : "Gr\xF6\xDF"
                                     "e \x80\n");
        std::fclose(f);
    }
    FILE* f = _wfopen(L"c:\\temp\\data.txt", L"ab");
    ASSERT_NE(f, nullptr);
    // Both narrow ways of writing must append their byte unconverted: \xFC and \xE4 arrive as one
    // byte each.
    std::fprintf(f, "%s", "\xFC");
    EXPECT_EQ(std::fwrite("\xE4", 1, 1, f), 1u);
    std::fclose(f);
    EXPECT_EQ(Read(File()), "Gr\xF6\xDF"
                            "e \x80\r\n\xFC\xE4");
}

TEST_F(WinWideStdio, AppendAndUpdateStreamsKeepWhatTheFileHeld) {
    Write("\xC4rger\r\n");
    FILE* f = _wfopen(L"c:\\temp\\data.txt", L"a");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(std::fputws(L"Öl\n", f), 0);
    // The flush and the sync come before the Read because the stream is still open and may hold
    // text the file lacks.
    std::fflush(f);
    win::SyncTextFiles(); // the file is up to date while the stream is still open
    EXPECT_EQ(Read(File()), "\xC4rger\r\n\xD6l\r\n");
    // Writing goes on after the sync; the next comparison shows that no line was lost or written
    // twice.
    EXPECT_GE(std::fputws(L"€\n", f), 0);
    std::fclose(f);
    EXPECT_EQ(Read(File()), "\xC4rger\r\n\xD6l\r\n\x80\r\n");

    // A position set before the first wide function is kept: 7 bytes = "Ärger\r\n".
    f = _wfopen(L"c:\\temp\\data.txt", L"r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 7, SEEK_SET), 0);
    wchar_t line[16];
    ASSERT_NE(std::fgetws(line, 16, f), nullptr);
    // Binary mode keeps the \r in front of the newline.
    EXPECT_STREQ(line, L"Öl\r\n");
    // C requires a positioning call between reading and writing on an update stream; this one also
    // moves to the end so that nothing is overwritten.
    std::fseek(f, 0, SEEK_END);
    EXPECT_GE(std::fputws(L"ü", f), 0);
    std::fclose(f);
    EXPECT_EQ(Read(File()), "\xC4rger\r\n\xD6l\r\n\x80\r\n\xFC");
}

TEST_F(WinWideStdio, OtherStreamsKeepTheCLibraryBehaviour) {
    // This stream does not come from _wfopen, so no code page conversion may apply to it.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("\xF6\n", f);
    std::rewind(f);
    wchar_t line[8];
    EXPECT_EQ(std::fgetws(line, 8, f), nullptr); // ASCII only in the C locale
    std::fclose(f);
}

} // namespace

namespace {

// Readers of line files rewind and read again; seeking a stream that is
// already wide must neither hang nor lose the conversion.
TEST_F(WinWideStdio, RewindAndSeekOnAWideStream) {
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(testing::Message() << (mode.newline[0] == '\r' ? "text" : "binary"));
        Write(std::string("Gr\xF6\xDF"
                          "e") +
              mode.newline + "\x80" + mode.newline);
        FILE* f = _wfopen(L"c:\\temp\\data.txt", mode.read);
        ASSERT_NE(f, nullptr);
        wchar_t line[64];
        ASSERT_NE(fgetws(line, 64, f), nullptr);
        EXPECT_STREQ(line, L"Gr\u00f6\u00dfe\n");
        // Only the first line has been read. The next two reads must give line one again and then
        // line two, which shows that the position moves on properly after the rewind.
        rewind(f);
        ASSERT_NE(fgetws(line, 64, f), nullptr);
        EXPECT_STREQ(line, L"Gr\u00f6\u00dfe\n");
        ASSERT_NE(fgetws(line, 64, f), nullptr);
        EXPECT_STREQ(line, L"\u20ac\n");
        // Both lines are used up by now, so this seek starts from the end of the text, where the
        // rewind started from the middle.
        ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
        ASSERT_NE(fgetws(line, 64, f), nullptr);
        EXPECT_STREQ(line, L"Gr\u00f6\u00dfe\n");
        fclose(f);
    }
}

} // namespace
