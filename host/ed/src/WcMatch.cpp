// acutWcMatch: the host's wild-card match of a text against a pattern, as
// LISP's wcmatch does it. Case counts; "," separates alternatives, "~" at the
// start of one negates it, "#" a digit, "@" a letter, "." a character that
// is neither, "*" any run, "?" one character, "[...]" one of a set (ranges
// with "-", "[~...]" none of it) and "`" takes the next character literally.
#include <cwctype>
#include <string>
#include <vector>

#include "ed/aced.h"

namespace {

struct Token {
    enum Kind { Literal, Digit, Alpha, NonAlnum, Any, Star, Set } kind = Literal;
    wchar_t ch = 0;
    bool negated = false;
    std::vector<std::pair<wchar_t, wchar_t>> ranges;

    bool matches(wchar_t c) const {
        switch (kind) {
        case Literal:
            return c == ch;
        case Digit:
            return std::iswdigit(static_cast<wint_t>(c)) != 0;
        case Alpha:
            return std::iswalpha(static_cast<wint_t>(c)) != 0;
        case NonAlnum:
            return std::iswalnum(static_cast<wint_t>(c)) == 0;
        case Any:
            return true;
        case Set: {
            bool in = false;
            for (const auto& [lo, hi] : ranges)
                if (c >= lo && c <= hi) in = true;
            return in != negated;
        }
        case Star:
            break;
        }
        return false;
    }
};

// One alternative of the pattern, from its start up to the next comma that
// is neither escaped nor inside brackets; pos is left behind that comma.
std::vector<Token> ParseAlternative(const std::wstring& p, size_t& pos, bool& negated) {
    std::vector<Token> tokens;
    negated = pos < p.size() && p[pos] == L'~';
    if (negated) ++pos;
    while (pos < p.size()) {
        const wchar_t c = p[pos];
        Token t;
        if (c == L',') {
            ++pos;
            return tokens;
        }
        if (c == L'`' && pos + 1 < p.size()) {
            t.ch = p[pos + 1];
            pos += 2;
        } else if (c == L'[') {
            size_t q = pos + 1;
            t.kind = Token::Set;
            if (q < p.size() && p[q] == L'~' && q + 1 < p.size() && p[q + 1] != L']') {
                t.negated = true;
                ++q;
            }
            bool closed = false;
            for (bool first = true; q < p.size(); first = false) {
                if (p[q] == L']' && !first) {
                    closed = true;
                    ++q;
                    break;
                }
                wchar_t lo = p[q];
                if (lo == L'`' && q + 1 < p.size()) lo = p[++q];
                ++q;
                wchar_t hi = lo;
                if (q + 1 < p.size() && p[q] == L'-' && p[q + 1] != L']') {
                    hi = p[q + 1];
                    q += 2;
                }
                t.ranges.emplace_back(lo, hi);
            }
            if (closed) {
                pos = q;
            } else {
                // An open bracket without its end is an ordinary character.
                t = Token();
                t.ch = c;
                ++pos;
            }
        } else {
            t.kind = c == L'#'   ? Token::Digit
                     : c == L'@' ? Token::Alpha
                     : c == L'.' ? Token::NonAlnum
                     : c == L'?' ? Token::Any
                     : c == L'*' ? Token::Star
                                 : Token::Literal;
            t.ch = c;
            ++pos;
        }
        tokens.push_back(std::move(t));
    }
    pos = p.size() + 1;
    return tokens;
}

// Row by row over the text: no backtracking, so no pattern takes more than
// pattern length times text length steps.
bool Matches(const std::vector<Token>& tokens, const std::wstring& text) {
    const size_t n = tokens.size();
    std::vector<char> row(n + 1, 0), next(n + 1, 0);
    row[0] = 1;
    for (size_t i = 0; i < n && tokens[i].kind == Token::Star; ++i)
        row[i + 1] = 1;
    for (wchar_t c : text) {
        std::fill(next.begin(), next.end(), 0);
        for (size_t i = 0; i < n; ++i) {
            if (tokens[i].kind == Token::Star) {
                if (row[i + 1]) next[i + 1] = 1;
            } else if (row[i] && tokens[i].matches(c)) {
                next[i + 1] = 1;
            }
        }
        // A star may also match nothing after the character.
        for (size_t i = 0; i < n; ++i)
            if (tokens[i].kind == Token::Star && next[i]) next[i + 1] = 1;
        row.swap(next);
    }
    return row[n] != 0;
}

} // namespace

int acutWcMatch(const ACHAR* string, const ACHAR* pattern) {
    if (!string || !pattern) return RTERROR;
    const std::wstring p(pattern), text(string);
    size_t pos = 0;
    do {
        bool negated = false;
        const std::vector<Token> tokens = ParseAlternative(p, pos, negated);
        if (Matches(tokens, text) != negated) return RTNORM;
    } while (pos <= p.size());
    return RTERROR;
}
