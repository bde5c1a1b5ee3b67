/*
 * Reads a drawing from a file or from bytes in memory, both through one view, m_data, and one
 * position, m_pos. The typed reads go through Take, which checks the remaining length and, when
 * data runs out, moves to the end and marks the stream as cut. NextRecordCode searches for the
 * next record mark, and CreateElement turns its code into an empty element. A file stream needs
 * OpenRead before any read; a memory stream is open from construction.
 */
#include "tvx/ISGeomStream.h"

#include "tvx/ISElements.h"

#include <bit>
#include <cstring>

#include "common/AnsiText.h"
#include "win/WinFile.h"

// Process-wide: ISGeomModel::ReadHeaderStart sets it for each header it reads, so the last header
// read decides the value.
int FileVersion = 0;

namespace {

// Texts of the file are in the Windows code page of the machine that wrote
// them; a zero byte ends a text as it would in C.
std::wstring DecodeText(const std::uint8_t* bytes, std::size_t length) {
    // Only the decoded part shrinks: the bytes "ab", zero, "cd" give "ab", while the stream has
    // already moved past all five.
    const void* zero = std::memchr(bytes, 0, length);
    if (zero != nullptr) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
    return AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

bool ReadWholeFile(const std::wstring& name, std::vector<std::uint8_t>& out) {
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr) return false;
    out.clear();
    // The size first, so the bytes land in one allocation.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // The size is just a hint for the reservation; the loop below reads until fread returns
        // nothing.
        if (size > 0) out.reserve(static_cast<std::size_t>(size));
        std::fseek(file, 0, SEEK_SET);
    }
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart before the file is closed.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

} // namespace

ISGeomStream::ISGeomStream(const wchar_t* fileName)
    : m_fileName(fileName ? fileName : L""), m_fromFile(true) {}

// The bytes are viewed, not copied, so the caller must keep them alive as long as the stream
// reads.
ISGeomStream::ISGeomStream(std::span<const std::uint8_t> bytes) : m_data(bytes), m_open(true) {}

ISGeomStream::~ISGeomStream() {
    Close();
}

bool ISGeomStream::OpenRead() {
    Close();
    m_eof = false;
    m_error = false;
    m_pos = 0;
    m_nesting = 0;
    if (m_fromFile) {
        if (!ReadWholeFile(m_fileName, m_owned)) {
            m_owned.clear();
            return false;
        }
        m_data = m_owned;
    }
    m_open = true;
    return true;
}

void ISGeomStream::Close() {
    m_open = false;
    if (m_fromFile) {
        m_owned.clear();
        m_owned.shrink_to_fit();
        // The view pointed into m_owned, whose storage has just been released.
        m_data = {};
    }
}

// Hands out a pointer to the next n bytes and moves past them. On failure the pointer stays
// untouched and the rest is given up: with 3 bytes left, a request for 4 fails and the position
// goes to the end.
bool ISGeomStream::Take(std::size_t n, const std::uint8_t*& bytes) {
    if (!m_open || m_error) return false;
    // m_pos never passes the size, so the subtraction cannot wrap, whereas m_pos + n could for a
    // huge n.
    if (m_data.size() - m_pos < n) {
        m_pos = m_data.size();
        m_eof = true;
        m_cut = true;
        return false;
    }
    bytes = m_data.data() + m_pos;
    m_pos += n;
    return true;
}

// The size includes the closing zero, so a buffer of 200 takes at most 199 characters, and the
// next call continues a longer line. The line feed is kept. A last line without one is still
// returned; null means that nothing was read.
char* ISGeomStream::ReadLine(char* buffer, int size) {
    if (buffer == nullptr || size <= 0 || !m_open || m_error) return nullptr;
    int length = 0;
    while (length < size - 1) {
        if (m_pos >= m_data.size()) {
            m_eof = true;
            break;
        }
        char c = static_cast<char>(m_data[m_pos++]);
        buffer[length++] = c;
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length > 0 ? buffer : nullptr;
}

bool ISGeomStream::ReadByte(std::uint8_t& target) {
    const std::uint8_t* p = nullptr;
    if (!Take(1, p)) return false;
    target = p[0];
    return true;
}

bool ISGeomStream::ReadInt16(std::int16_t& target) {
    const std::uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    // The high byte comes first: 01 02 gives 258, and FF FE gives -2. A failed read leaves the
    // target as it was, so callers' defaults survive.
    target = static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
    return true;
}

bool ISGeomStream::ReadUInt32(std::uint32_t& target) {
    const std::uint8_t* p = nullptr;
    if (!Take(4, p)) return false;
    target = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
             std::uint32_t{p[3]};
    return true;
}

bool ISGeomStream::ReadInt32(std::int32_t& target) {
    std::uint32_t value = 0;
    if (!ReadUInt32(value)) return false;
    target = static_cast<std::int32_t>(value);
    return true;
}

bool ISGeomStream::ReadFloat(float& target) {
    std::uint32_t value = 0;
    if (!ReadUInt32(value)) return false;
    target = std::bit_cast<float>(value);
    return true;
}

bool ISGeomStream::ReadDouble(double& target) {
    const std::uint8_t* p = nullptr;
    if (!Take(8, p)) return false;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    target = std::bit_cast<double>(value);
    return true;
}

bool ISGeomStream::ReadString16(std::wstring& target) {
    std::int16_t raw = 0;
    if (!ReadInt16(raw)) return false;
    // Taken as unsigned, so FF FF means 65535 bytes rather than -1.
    std::size_t length = static_cast<std::uint16_t>(raw);
    // An empty text leaves the target unchanged, whereas ReadString8 clears it.
    if (length == 0) return true;
    return ReadText(length, target);
}

bool ISGeomStream::ReadString8(std::wstring& target) {
    std::uint8_t length = 0;
    if (!ReadByte(length)) return false;
    if (length == 0) {
        target.clear();
        return true;
    }
    return ReadText(length, target);
}

// A text cut short by the end of the file keeps the part that is there.
bool ISGeomStream::ReadText(std::size_t length, std::wstring& target) {
    if (!m_open || m_error) return false;
    // Length and start are noted before Take, which moves m_pos to the end when it fails.
    const std::size_t left = m_data.size() - m_pos;
    const std::uint8_t* p = m_data.data() + m_pos;
    if (Take(length, p)) {
        target = DecodeText(p, length);
        return true;
    }
    if (left > 0) target = DecodeText(p, left);
    return false;
}

bool ISGeomStream::Skip(std::size_t n) {
    const std::uint8_t* p = nullptr;
    return Take(n, p);
}

// Tests whether count items can still fit in the data, without consuming them. Failure ends the
// stream just as in Take.
bool ISGeomStream::CheckCount(std::uint64_t count, std::size_t itemSize) {
    if (!m_open || m_error) return false;
    std::uint64_t left = m_data.size() - m_pos;
    // Dividing avoids the overflow that count * itemSize could cause: with 100 bytes left and
    // items of 8, a count of 12 passes and 13 fails.
    if (itemSize != 0 && count > left / itemSize) {
        m_pos = m_data.size();
        m_eof = true;
        m_cut = true;
        return false;
    }
    return true;
}

// The search starts at the current position, so bytes that a record's reader left over are passed
// by.
int ISGeomStream::NextRecordCode() {
    if (!m_open || m_error || m_eof) return kEndCode;
    // Find a run of four 0xCC bytes, then the first byte after the run. The
    // records end with a mark of their own: data that ends before a whole
    // mark was cut short, as inside a record.
    const std::size_t size = m_data.size();
    int run = 0;
    while (run < 4) {
        if (m_pos >= size) {
            m_eof = true;
            m_cut = true;
            return kEndCode;
        }
        // Any other byte restarts the run. In CC CC 00 CC CC CC CC CC 07 the count reaches four at
        // the fourth CC after 00; the loop below skips the fifth and returns 7.
        run = m_data[m_pos++] == 0xCC ? run + 1 : 0;
    }
    while (m_pos < size) {
        std::uint8_t code = m_data[m_pos++];
        if (code != 0xCC) return code;
    }
    m_eof = true;
    m_cut = true;
    return kEndCode;
}

// Allocation goes through ISGeom::operator new, so an element made while an ISGeomArena::Scope is
// active lies in that arena and must not outlive it.
std::unique_ptr<ISGeom> ISGeomStream::CreateElement(int code) {
    ++m_recordCount;
    // Codes without a class are counted too; the mask keeps the index within 0 to 255.
    ++m_codeCounts[static_cast<std::size_t>(code) & 0xFF];
    switch (code) {
    case 7:
        return std::make_unique<ISDimensionGeom>();
    case 8:
        return std::make_unique<ISMarkerGeom>();
    case 11:
        return std::make_unique<ISLineGeom>();
    case 12:
        return std::make_unique<ISArcGeom>();
    case 13:
        return std::make_unique<ISEllipsisGeom>();
    case 14:
        return std::make_unique<ISTextGeom>();
    case 15:
        return std::make_unique<ISGroupGeom>();
    case 16:
        return std::make_unique<ISArcCrossGeom>();
    case 17:
        return std::make_unique<ISEllipsisCrossGeom>();
    case 18:
        return std::make_unique<ISHatchGeom>();
    case 19:
        return std::make_unique<ISHatchPatGeom>();
    case 22:
        return std::make_unique<ISCoordinate>();
    case 23:
        return std::make_unique<ISSplineGeom>();
    case 24:
        return std::make_unique<ISConstructionLine>();
    case 26:
        return std::make_unique<ISFilletGeom>();
    case 27:
        return std::make_unique<ISContourGeom>();
    case 31:
        return std::make_unique<ISTangentGeom>();
    default:
        return nullptr;
    }
}

// Lists the same codes as CreateElement, but answers without creating or counting anything. A new
// element type has to be added to both.
bool ISGeomStream::IsElementCode(int code) {
    switch (code) {
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 31:
        return true;
    default:
        return false;
    }
}

// Limits how deep elements may nest. Beyond the limit m_error makes every later read fail, which
// stops the outer levels as well; a refused call does not raise m_nesting.
bool ISGeomStream::EnterNesting() {
    if (m_nesting >= kMaxNesting) {
        m_error = true;
        return false;
    }
    ++m_nesting;
    return true;
}
