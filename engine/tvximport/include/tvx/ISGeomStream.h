// ISGeomStream: the reader primitives of a Tarvix drawing file.
//
// The stream works over the file's bytes in memory: a stream made from a
// file name loads the whole file in OpenRead, a stream made from a byte span
// reads those bytes (which the caller keeps alive). Numbers are big-endian.
// Like a C file, the stream has an end flag, set when a read asks for more
// bytes than remain (the bytes that were there are consumed and the target
// is left unchanged), and an error flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ISGeom;

// The version number of the Tarvix file whose header was read last.
// One value for the process: foreign drawings are read one at a time.
extern int FileVersion;

class ISGeomStream {
public:
    // Groups nested deeper than this stop the load with an error.
    static constexpr int kMaxNesting = 1000;
    // The code NextRecordCode gives when the file ends during the scan.
    static constexpr int kEndCode = 255;

    explicit ISGeomStream(const wchar_t* fileName);
    // A stream over bytes held by the caller; it is open at once.
    explicit ISGeomStream(std::span<const std::uint8_t> bytes);
    ISGeomStream(const ISGeomStream&) = delete;
    ISGeomStream& operator=(const ISGeomStream&) = delete;
    ~ISGeomStream();

    // Opens (again) from the start. A named file is read whole; false when
    // it cannot be read.
    bool OpenRead();
    void Close();
    bool IsOpen() const { return m_open; }
    // True when no file is open.
    bool HasError() const { return !m_open || m_error; }
    bool AtEnd() const { return !m_open || m_eof; }
    void SetError() { m_error = true; }
    // True when the data was cut off: it ended inside a record, or inside or
    // before the mark that ends the records.
    bool EndedEarly() const { return m_cut; }

    // Reads at most size - 1 characters, up to and including a line feed,
    // and terminates them. Null when nothing could be read.
    char* ReadLine(char* buffer, int size);

    bool ReadByte(std::uint8_t& target);
    bool ReadInt16(std::int16_t& target);
    bool ReadInt32(std::int32_t& target);
    bool ReadUInt32(std::uint32_t& target);
    bool ReadFloat(float& target);
    bool ReadDouble(double& target);
    // Length 0 is "no string": the target keeps its value.
    bool ReadString16(std::wstring& target);
    // Length 0 gives an empty string.
    bool ReadString8(std::wstring& target);
    // Skips n bytes; a shorter rest sets the end flag.
    bool Skip(std::size_t n);
    // True when count items of itemSize bytes fit into what remains; else
    // the rest is consumed and the end flag set, as a short read would.
    bool CheckCount(std::uint64_t count, std::size_t itemSize);
    std::size_t Remaining() const { return m_open ? m_data.size() - m_pos : 0; }

    // Skips to after the next fill of at least four 0xCC bytes and returns
    // the record code, or kEndCode when the file ends first.
    int NextRecordCode();
    // The record factory: counts the code and makes the element of that
    // type code, or nothing for an unlisted code.
    std::unique_ptr<ISGeom> CreateElement(int code);
    // True for the codes the factory makes an element for.
    static bool IsElementCode(int code);

    // Nesting of member lists; false (and the error flag) beyond kMaxNesting.
    bool EnterNesting();
    void LeaveNesting() { --m_nesting; }

    int RecordCount() const { return m_recordCount; }
    const std::array<int, 256>& CodeCounts() const { return m_codeCounts; }
    // The version the record readers follow; set from the header.
    int Version() const { return m_version; }
    void SetVersion(int version) { m_version = version; }

private:
    bool Take(std::size_t n, const std::uint8_t*& bytes);
    bool ReadText(std::size_t length, std::wstring& target);

    std::wstring m_fileName;
    std::vector<std::uint8_t> m_owned;
    std::span<const std::uint8_t> m_data;
    bool m_fromFile = false;
    std::size_t m_pos = 0;
    bool m_open = false;
    bool m_eof = false;
    bool m_cut = false;
    bool m_error = false;
    int m_nesting = 0;
    int m_recordCount = 0;
    int m_version = 0;
    std::array<int, 256> m_codeCounts{};
};
