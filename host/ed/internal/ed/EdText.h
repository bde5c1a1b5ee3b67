// Small text helpers of the editor: case folding of names, UTF-8 at the
// terminal edge and the command-line output.
#pragma once

#include <string>

namespace ed {

// Upper case of command names, keywords and variable names (ASCII letters
// and the Latin-1 letters that occur in German keywords).
std::wstring upper(const std::wstring& s);
std::string toUtf8(const std::wstring& s);
std::wstring fromUtf8(const std::string& s);

// Writes text to the command line: the terminal and the transcript of the
// current document (and the session transcript that tests read).
void print(const std::wstring& text);
inline void printLine(const std::wstring& text) {
    print(text);
}

// Formats a double as the command line shows numbers: shortest round trip,
// "." as decimal point.
std::wstring formatReal(double v);
// Parses a whole text as a number ("1", "-2.5", "1e3", ".5"); false if not.
bool parseReal(const std::wstring& s, double& out);
bool parseInt(const std::wstring& s, long& out);

} // namespace ed
