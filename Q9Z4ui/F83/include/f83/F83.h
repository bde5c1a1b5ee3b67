// F83: the handle through which the panel plug-in reaches its embedded Forth
// machine. There is one machine per process; every handle made with the
// default constructor shares it. Texts given as wchar_t are wide texts; the
// machine itself works on single-byte texts of the Windows code page 1252.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace f83 {
class Machine;
struct Mark;
} // namespace f83

class F83 {
public:
    using Cell = std::int64_t;
    // A host word: receives the address of its own dictionary entry and works
    // on the stacks through a handle. It must not throw.
    using Primitive = std::function<void(Cell entry)>;
    using OutputSink = std::function<void(std::string_view text)>;
    using CommandProcessor = std::function<int(const char* command)>;

    // Status codes of the machine (ErrorText gives their texts).
    enum Status : int {
        kOk = 0,
        kStackOverflow = -1,
        kStackUnderflow = -2,
        kReturnStackOverflow = -3,
        kReturnStackUnderflow = -4,
        kHeapOverflow = -5,
        kBadPointer = -6,
        kUndefinedWord = -7,
        kForgetProtected = -8,
        kCompileOnly = -9,
        kRunawayString = -10,
        kRunawayComment = -11,
        kBreakSignal = -12,
        kDivideByZero = -13,
        kStepLimit = -14,
        kBadFormat = -15,
        kCannotOpen = -99,
    };

    // Initialises the process's machine on first use, then takes the initial
    // mark that Reset unwinds to. When the machine cannot be initialised the
    // handle is not ready and every operation fails harmlessly.
    F83();
    // A handle on a machine that the caller owns (tools and tests).
    explicit F83(f83::Machine& machine);
    virtual ~F83();
    F83(const F83&) = delete;
    F83& operator=(const F83&) = delete;

    bool IsReady() const;

    int LoadFile(const wchar_t* path);
    // Where the last failed LoadFile stopped: the file (a nested load's own)
    // and its line counted from 1; false when the last load succeeded.
    bool LoadErrorPlace(std::wstring& file, int& line) const;
    int Evaluate(const char* line);
    // 1 and the entry pushed when the word exists, else 0.
    int FindWord(const char* name);
    int FindWordW(const wchar_t* name);
    // Pops an entry and runs it as a nested call; returns the word's status.
    int Execute();

    // The name is kept as given, so host words must be named in upper case.
    int DefinePrimitive(const char* name, Primitive routine);
    // Body addresses (cell-aligned), or null when the definition was refused.
    Cell* DefineVariable(const char* name, std::int32_t value);
    char* DefineStringVariable(const char* name, std::int32_t size);
    char* DefineString(const char* name, const char* text);

    int PushCell(Cell value);
    int PushInt(std::int32_t value);
    int PushReal(double value);
    int PushString(const wchar_t* text);
    // An empty stack gives 0 (or an empty text) and nothing else happens;
    // PopString reports a text address outside the machine's memory.
    Cell PopCell();
    std::int32_t PopInt();
    double PopReal();
    const wchar_t* PopString();
    // The whole text, however long (PopString keeps 511 characters).
    std::wstring PopWholeString();

    Cell* GetStackBottom();
    Cell* GetStackPointer();
    Cell* GetStackLimit();
    char* GetTokenBuffer();

    static const char* ErrorText(int status);
    void Reset();
    void Break();

    // Beyond the machine's own interface: where output goes (default: the
    // process's standard output), how many inner-interpreter steps one call of
    // LoadFile, Evaluate or Execute from the host may take (0: no limit), and
    // what runs the texts given to SYSTEM (default: std::system). The text
    // passed lies in the machine's memory: a processor that runs Forth words
    // copies it first.
    void SetOutput(OutputSink sink);
    void SetStepLimit(std::uint64_t steps);
    void SetCommandProcessor(CommandProcessor processor);

    static constexpr std::uint64_t kDefaultStepLimit = 1'000'000'000;

private:
    f83::Machine* m_machine = nullptr;
    std::unique_ptr<f83::Mark> m_initialMark;
    wchar_t m_popBuffer[512] = {};
};
