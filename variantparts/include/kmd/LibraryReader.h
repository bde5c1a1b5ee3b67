// Reading a variant library from its bytes: signature, the variant scan that
// builds the variant index, the location of a variant's sections and the
// reading of a section's table into entity lists. Errors go to the library
// error register given by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kmd/ErrorRegister.h"
#include "kmd/LibEntity.h"

namespace kmd {

// Tag values (the values of the words, not their stored form).
inline constexpr int kTagVariantHeader = 15000;
inline constexpr int kTagLength = 15010;
inline constexpr int kTagTableHeader = 16000;
inline constexpr int kTagLineHeader = 16010;
inline constexpr int kTagLineSeqEnd = 16011;
inline constexpr int kTagEntityHeader = 16020;
inline constexpr int kTagEntitySeqEnd = 16021;
inline constexpr int kTagEntityText = 16030;
inline constexpr int kTagListHeader = 16040;
inline constexpr int kTagListSeqEnd = 16041;

inline constexpr int kSignatureWords = 13;
inline constexpr std::array<int, 10> kSignature = {13678, 13236, 13458, 13008, 13703,
                                                   13404, 13008, 13238, 13568, 13348};
inline constexpr std::size_t kMaxVariantNameChars = 500;
// Sub-lists nest a few levels in real libraries; deeper nesting is damage.
inline constexpr int kMaxListDepth = 64;

// The sections of a variant in file order; the last two are optional.
enum class Section { Varlist, Valnames, Values, Codes, CodesExtra, Preview, Matrices };
inline constexpr int kSectionCount = 7;

int SectionTag(Section s);
// Error when a located section's tag is not at its offset (0 for none).
int SectionJumpError(Section s);
// Error when a mandatory section is not found (0 for the optional ones).
int SectionMissingError(Section s);

// Library error codes posted by the reader.
namespace liberr {
inline constexpr int kLowMemory = 1;
inline constexpr int kInvalidWord = 7;
inline constexpr int kInvalidData = 8;
inline constexpr int kIndexEntry = 9;
inline constexpr int kListSeqEnd = 10;
inline constexpr int kLineHeader = 11;
inline constexpr int kEntityHeader = 12;
inline constexpr int kLineSeqEnd = 13;
inline constexpr int kNoVariantOffset = 24;
inline constexpr int kNoVariantHeader = 25;
inline constexpr int kOpenLibrary = 41;
inline constexpr int kBadSignature = 42;
} // namespace liberr

struct VariantIndexEntry {
    std::wstring name;
    std::int64_t offset = -1; // file offset of the variant's header tag word
};

// Where a section starts (its header tag word) and where reading may stop
// (behind its end tag, or the file end when that was not found). -1: absent.
struct SectionSpan {
    std::int64_t offset = -1;
    std::int64_t end = -1;
};
using SectionSpans = std::array<SectionSpan, kSectionCount>;

// True when the first 13 words can be read and the first ten are the signature.
bool CheckSignature(std::span<const std::uint8_t> bytes);
// The same, posting an out-of-range word (error 7) to the register as any
// read does.
bool CheckSignature(std::span<const std::uint8_t> bytes, ErrorRegister& errors);

// Scans the whole file for its variants. False when the open must fail:
// a header without its length record (no code), or a length that does not
// reach past the variant's header records (error 42).
bool ScanVariants(std::span<const std::uint8_t> file, ErrorRegister& errors,
                  std::vector<VariantIndexEntry>& out);

// Locates the sections of the variant whose header is at `variantOffset`.
// `bytes` holds the file from offset `base` on (base <= variantOffset).
// False with the error code posted when a mandatory section is missing.
bool LocateSections(std::span<const std::uint8_t> bytes, std::int64_t base, std::int64_t variantOffset,
                    ErrorRegister& errors, SectionSpans& out);

// Which entities a table read keeps: entity `entity` (1-based) of every line,
// and every entity of line `line` (1-based; lines after it are not read).
// 0 means none.
struct TableSelection {
    int entity = 0;
    int line = 0;
};

// Reads a section whose header tag word is at `bytes[0]` (file offset `base`).
// False when the section tag is not there (the section's jump error is
// posted). Otherwise true, with the kept entities in `out`, or an empty list
// when the table is damaged (its error posted).
bool ReadSectionTable(std::span<const std::uint8_t> bytes, std::int64_t base, Section section,
                      TableSelection selection, ErrorRegister& errors, LibEntityList& out);

} // namespace kmd
