#include "tvx/ISGeomModel.h"

#include "tvx/ISGeomIdHash.h"
#include "tvx/ISGeomStream.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr int kLineBuffer = 200;

// The header is parsed by hand rather than with sscanf so that the decimal
// point is always "." whatever the process locale says.
struct Scanner {
    const char* p;
    const char* end;

    void SkipSpace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
            ++p;
    }
    bool Literal(const char* text) {
        std::size_t n = std::strlen(text);
        if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, text, n) != 0) return false;
        p += n;
        return true;
    }
    bool Int(int& value) {
        SkipSpace();
        const char* start = p;
        if (p < end && *p == '+') ++p;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc{} || (p != start && *p == '-')) {
            p = start;
            return false;
        }
        p = next;
        return true;
    }
    // As "%lf" reads: an optional sign, then a decimal or "0x" hexadecimal
    // real, an infinity or a NaN; a value beyond the range becomes infinity
    // or zero with its sign.
    bool Double(double& value) {
        SkipSpace();
        const char* start = p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        if (p < end && (*p == '+' || *p == '-')) {
            p = start;
            return false;
        }
        double v = 0;
        std::from_chars_result r{};
        const bool hex = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                         (std::isxdigit(static_cast<unsigned char>(p[2])) || p[2] == '.');
        if (hex) r = std::from_chars(p + 2, end, v, std::chars_format::hex);
        if (!hex || r.ec == std::errc::invalid_argument) r = std::from_chars(p, end, v);
        if (r.ec == std::errc::invalid_argument) {
            p = start;
            return false;
        }
        if (r.ec == std::errc::result_out_of_range)
            v = Overflows(hex ? p + 2 : p, r.ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -v : v;
        p = r.ptr;
        return true;
    }

    // Whether a number out of range lies above it rather than below: its
    // digits before the point, less the zeros that lead its fraction, plus
    // its exponent (powers of 16 digits against powers of 2 for hexadecimal).
    static bool Overflows(const char* q, const char* last, bool hex) {
        long magnitude = 0;
        bool seenDigit = false;
        bool fraction = false;
        const long digitWeight = hex ? 4 : 1;
        for (; q < last; ++q) {
            const char c = *q;
            if (c == '.') {
                fraction = true;
            } else if (hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E')) {
                ++q;
                break;
            } else if (!fraction) {
                if (seenDigit || c != '0') {
                    seenDigit = true;
                    magnitude += digitWeight;
                }
            } else if (!seenDigit) {
                if (c != '0')
                    seenDigit = true;
                else
                    magnitude -= digitWeight;
            }
        }
        long exponent = 0;
        bool negativeExponent = false;
        if (q < last && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        for (; q < last && exponent < 100000000; ++q)
            exponent = exponent * 10 + (*q - '0');
        return magnitude + (negativeExponent ? -exponent : exponent) > 0;
    }
};

Scanner ScanLine(const char* line) {
    return Scanner{line, line + std::strlen(line)};
}

// The line without its last character (normally the line feed).
std::string WithoutLast(const char* line) {
    std::size_t n = std::strlen(line);
    return std::string(line, n > 0 ? n - 1 : 0);
}

// "d.m.y h:min" or "d.m.y"; the year is taken as counted from 1900.
bool ParseDate(const char* line, std::int64_t& out) {
    Scanner s = ScanLine(line);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    if (!s.Int(day) || !s.Literal(".") || !s.Int(month) || !s.Literal(".") || !s.Int(year)) return false;
    Scanner rest = s;
    int h = 0, mi = 0;
    if (rest.Int(h) && rest.Literal(":") && rest.Int(mi)) {
        hour = h;
        minute = mi;
    }
    std::tm tm{};
    tm.tm_mday = day;
    tm.tm_mon = month > std::numeric_limits<int>::min() ? month - 1 : month;
    tm.tm_year = year;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = 0;
    out = static_cast<std::int64_t>(std::mktime(&tm));
    return true;
}

const double kDinSizes[7][2] = {
    {1189.0, 841.0}, {841.0, 594.0}, {594.0, 420.0}, {420.0, 297.0},
    {297.0, 210.0},  {210.0, 148.0}, {148.0, 105.0},
};

} // namespace

ISGeomModel::ISGeomModel() {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    date1 = now;
    date2 = now;
}

ISGeomModel::~ISGeomModel() {
    elements.ClearMembers();
}

void ISGeomModel::SetFileName(const wchar_t* value) {
    fileName = value ? value : L"";
}

int ISGeomModel::VersionNumber(const std::string& line) {
    auto at = [&](std::size_t i) -> int { return i < line.size() ? static_cast<signed char>(line[i]) : 0; };
    return 100 * (at(0) - '0') + 10 * (at(2) - '0') + (at(4) - '0');
}

int ISGeomModel::ReadHeaderStart(ISGeomStream& stream, int& lineCount) {
    char line[kLineBuffer];
    if (stream.ReadLine(line, kLineBuffer) == nullptr || std::strncmp(line, "Tarvix Drawing", 14) != 0)
        return kNotTarvix;
    Scanner s = ScanLine(line + 14);
    // Without a readable count only the eight header lines are read.
    if (!s.Int(lineCount)) lineCount = 8;

    if (stream.ReadLine(line, kLineBuffer) == nullptr) line[0] = '\0';
    versionString = WithoutLast(line);
    const int version = VersionNumber(versionString);
    FileVersion = version;
    stream.SetVersion(version);
    return version < 400 ? kTooOld : kOk;
}

int ISGeomModel::CheckHeader() {
    ISGeomStream stream(fileName.c_str());
    if (!stream.OpenRead() || stream.HasError()) return kCannotOpen;
    int lines = 0;
    return ReadHeaderStart(stream, lines);
}

int ISGeomModel::CheckHeader(std::span<const std::uint8_t> bytes) {
    ISGeomStream stream(bytes);
    int lines = 0;
    return ReadHeaderStart(stream, lines);
}

int ISGeomModel::Load() {
    ISGeomStream stream(fileName.c_str());
    if (!stream.OpenRead() || stream.HasError()) return kCannotOpen;
    return LoadFrom(stream);
}

int ISGeomModel::Load(std::span<const std::uint8_t> bytes) {
    ISGeomStream stream(bytes);
    return LoadFrom(stream);
}

int ISGeomModel::LoadFrom(ISGeomStream& stream) {
    int lineCount = 8;
    int result = ReadHeaderStart(stream, lineCount);
    if (result != kOk) return result;

    char line[kLineBuffer];
    auto readLine = [&]() -> const char* {
        if (stream.ReadLine(line, kLineBuffer) == nullptr) line[0] = '\0';
        return line;
    };

    // Line 3: the sheet. Anything unreadable keeps DIN A3.
    readLine();
    if (std::strncmp(line, "DIN", 3) == 0) {
        Scanner s{line + 3, line + std::strlen(line)};
        int k = 0;
        if (s.Int(k) && k >= 0 && k <= 6) {
            sheetFormat = k;
            sheetRect = ISRect::Make(0.0, 0.0, kDinSizes[k][0], kDinSizes[k][1]);
        }
    } else {
        Scanner s = ScanLine(line);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (s.Literal("FREE") && s.Double(x1) && s.Double(y1) && s.Double(x2) && s.Double(y2)) {
            sheetFormat = kSheetFree;
            sheetRect = ISRect::FromPoints(ISPoint{x1, y1}, ISPoint{x2, y2});
        }
    }

    // Line 4: the scale a:b is 1:(b/a); it is divided by later, so only a
    // positive finite value is taken.
    readLine();
    {
        Scanner s = ScanLine(line);
        double a = 0, b = 0;
        if (s.Double(a) && s.Literal(":") && s.Double(b)) {
            const double value = b / a;
            scale = std::isfinite(value) && value > 0.0 ? value : 1.0;
        }
    }

    // Line 5: the drawing name.
    readLine();
    name = WithoutLast(line);

    if (!ParseDate(readLine(), date1)) return kBadDate1;
    if (!ParseDate(readLine(), date2)) return kBadDate2;

    readLine();
    {
        Scanner s = ScanLine(line);
        double x = 0, y = 0;
        if (!s.Double(x) || !s.Double(y)) return kBadOrigin;
        origin = ISPoint{x, y};
    }
    for (int i = 9; i <= lineCount; ++i) {
        if (stream.ReadLine(line, kLineBuffer) == nullptr) break;
    }

    // Layer records up to the first other record, which is dropped.
    while (stream.NextRecordCode() == 5) {
        std::uint8_t number = 0;
        stream.ReadByte(number);
        ISLayerEntry& entry = layerTable[number];
        stream.ReadByte(entry.attribute1);
        stream.ReadByte(entry.attribute2);
        stream.ReadString8(entry.comment);
        ++layerRecordCount;
    }

    if (stream.Version() >= 460) {
        while (stream.NextRecordCode() != 30 && !stream.HasError() && !stream.AtEnd()) {
        }
        if (stream.HasError() || stream.AtEnd()) return kReadError;
    }

    // A record takes some 60 bytes or more: room for the ids of the rest.
    ISGeomIdHash hash;
    hash.Reserve(stream.Remaining() / 64);
    {
        const ISGeomArena::Scope arena(m_arena);
        elements.ReadMembers(stream, hash);
    }
    elements.ResolveReferences(hash);

    const bool failed = stream.HasError();
    endedEarly = stream.EndedEarly();
    recordCount = stream.RecordCount();
    recordCodeCounts = stream.CodeCounts();
    return failed ? kReadError : kOk;
}
