/*
 * Finds variants and sections in a library's stream of two-byte words and reads their tables into
 * entity lists. ScanVariants hops from header to header by the stored lengths, LocateSections
 * turns one variant's offset into section spans, and ReadSectionTable reads one section, whose
 * bytes must begin with its tag. ReadTable and ReadEntity consume records strictly in order, so an
 * entity that is not wanted must still be read through. Failures are posted to the caller's
 * ErrorRegister, which can tell more than the return value.
 */
#include "kmd/LibraryReader.h"

#include <algorithm>
#include <new>

#include "kmd/WordStream.h"

namespace kmd {

namespace {

using TextMode = WordStream::TextMode;

constexpr std::int64_t kSignatureBytes = 2 * kSignatureWords;

// Reads one entity (header, optional text, optional sub-list, end record).
// `into` is null when the entity is skipped rather than kept.
bool ReadEntity(WordStream& ws, ErrorRegister& errors, LibEntity* into, int depth) {
    // Without a sub-list, the record read after the header or the text is the entity's end record,
    // so returning there leaves the stream at the next entity. With a sub-list, the children, the
    // list end and the entity's end record follow.
    LibRecord rec;
    if (!ws.readRecord(rec, TextMode::Entity) || rec.tag != kTagEntityHeader || rec.second <= 0) {
        errors.post(liberr::kEntityHeader);
        return false;
    }
    // A missing record behaves like any record that is not a list header: it
    // ends the entity, and the next structure check reports the damage.
    if (!ws.readRecord(rec, TextMode::Entity)) return true;
    if (rec.tag == kTagEntityText) {
        if (into) into->text = rec.text;
        if (!ws.readRecord(rec, TextMode::Entity)) return true;
    }
    if (rec.tag != kTagListHeader) return true;

    // Bounds the recursion, so damaged data with endlessly nested lists cannot exhaust the stack.
    if (depth >= kMaxListDepth) {
        errors.post(liberr::kInvalidData);
        return false;
    }
    const int count = rec.first;
    for (int i = 0; i < count; ++i) {
        if (!into) {
            // Skipping still parses the child, because its record count is not known beforehand
            // and the stream must end up behind it.
            if (!ReadEntity(ws, errors, nullptr, depth + 1)) return false;
            continue;
        }
        LibEntity child;
        if (!ReadEntity(ws, errors, &child, depth + 1)) return false;
        into->children.push_back(std::move(child));
    }
    if (!ws.readRecord(rec, TextMode::Entity) || rec.tag != kTagListSeqEnd) {
        errors.post(liberr::kListSeqEnd);
        return false;
    }
    ws.readRecord(rec, TextMode::Entity); // the entity's own end record
    return true;
}

// Reads the table whose header the stream stands on. False on damage.
bool ReadTable(WordStream& ws, TableSelection sel, ErrorRegister& errors, LibEntityList& out) {
    LibRecord rec;
    // A missing table header is not treated as damage: the result is true with nothing added to
    // out.
    if (!ws.readRecord(rec, TextMode::Entity) || rec.tag != kTagTableHeader || rec.second <= 0) return true;
    int lines = rec.first;
    // Lines after the selected one are not needed. A line selection of 0 reads the whole table.
    if (sel.line > 0) lines = std::min(lines, sel.line);
    for (int line = 1; line <= lines; ++line) {
        if (!ws.readRecord(rec, TextMode::Entity) || rec.tag != kTagLineHeader || rec.second <= 0) {
            errors.post(liberr::kLineHeader);
            return false;
        }
        const int entities = rec.first;
        for (int j = 1; j <= entities; ++j) {
            const bool keep = j == sel.entity || line == sel.line;
            if (!keep) {
                if (!ReadEntity(ws, errors, nullptr, 0)) return false;
                continue;
            }
            LibEntity entity;
            if (!ReadEntity(ws, errors, &entity, 0)) return false;
            out.push_back(std::move(entity));
        }
        if (!ws.readRecord(rec, TextMode::Entity) || rec.tag != kTagLineSeqEnd || rec.second <= 0) {
            errors.post(liberr::kLineSeqEnd);
            return false;
        }
    }
    return true;
}

} // namespace

// The section's start tag. Its end tag is this number plus one, 15021 for Varlist, which
// LocateSections and ReadSectionTable rely on.
int SectionTag(Section s) {
    switch (s) {
    case Section::Varlist:
        return 15020;
    case Section::Valnames:
        return 15030;
    case Section::Values:
        return 15040;
    case Section::Codes:
        return 15050;
    case Section::CodesExtra:
        return 15060;
    case Section::Preview:
        return 15070;
    case Section::Matrices:
        return 15100;
    }
    return 0;
}

// Posted by ReadSectionTable when the bytes do not start with the section's tag; 0 means the
// mismatch is reported by the return value alone.
int SectionJumpError(Section s) {
    switch (s) {
    case Section::Varlist:
        return 21;
    case Section::Valnames:
        return 20;
    case Section::Values:
        return 19;
    case Section::Codes:
        return 22;
    case Section::CodesExtra:
        return 23;
    default:
        return 0;
    }
}

// A result of 0 makes the section optional: LocateSections then stops with success instead of
// posting an error.
int SectionMissingError(Section s) {
    switch (s) {
    case Section::Varlist:
        return 26;
    case Section::Valnames:
        return 27;
    case Section::Values:
        return 28;
    case Section::Codes:
        return 29;
    case Section::CodesExtra:
        return 30;
    default:
        return 0;
    }
}

bool CheckSignature(std::span<const std::uint8_t> bytes) {
    // Read errors go to a throwaway register, for callers who only want a yes or no.
    ErrorRegister scratch;
    return CheckSignature(bytes, scratch);
}

bool CheckSignature(std::span<const std::uint8_t> bytes, ErrorRegister& errors) {
    WordStream ws(bytes, 0, errors);
    for (int i = 0; i < kSignatureWords; ++i) {
        int value = 0;
        if (!ws.read(value)) return false;
        // Only the words covered by kSignature are compared; any up to kSignatureWords need only
        // be readable.
        if (i < static_cast<int>(kSignature.size()) && value != kSignature[static_cast<std::size_t>(i)])
            return false;
    }
    return true;
}

// Returns true once no further variant header is found. On failure, the entries found before the
// damage stay in out.
bool ScanVariants(std::span<const std::uint8_t> file, ErrorRegister& errors,
                  std::vector<VariantIndexEntry>& out) {
    WordStream ws(file, 0, errors);
    ws.seek(kSignatureBytes); // the signature words are not part of any variant
    LibRecord header;
    LibRecord length;
    while (ws.scanFor(kTagVariantHeader)) {
        const std::int64_t at = ws.position();
        // A header that the file's end cuts: the library was cut (a word
        // out of range has posted its own error first).
        if (!ws.readRecord(header, TextMode::Header, kMaxVariantNameChars) || !ws.scanFor(kTagLength) ||
            !ws.readRecord(length, TextMode::Header)) {
            errors.post(liberr::kInvalidData);
            return false;
        }
        // The length counts from the variant's header: a header at 200 with length 1000 puts the
        // next search at 1200. Jumping over the body also keeps its data words from being taken
        // for a header tag.
        const std::int64_t next = at + LengthRecordValue(length.text);
        // A length that does not reach past the header records would find the
        // same variant again and again.
        if (next < ws.position()) {
            errors.post(liberr::kBadSignature);
            return false;
        }
        // A variant that would end behind the file's end: the library was cut.
        if (next > static_cast<std::int64_t>(file.size())) {
            errors.post(liberr::kInvalidData);
            return false;
        }
        try {
            // If memory runs out, the error is posted and the scan goes on without this entry, so
            // a true result does not prove a full list.
            out.push_back({header.text, at});
        } catch (const std::bad_alloc&) {
            errors.post(liberr::kIndexEntry);
        }
        ws.seek(next);
    }
    return true;
}

bool LocateSections(std::span<const std::uint8_t> bytes, std::int64_t base, std::int64_t variantOffset,
                    ErrorRegister& errors, SectionSpans& out) {
    // Sections that are not reached keep an empty span, also when the function fails.
    out.fill(SectionSpan{});
    if (variantOffset < 0) {
        errors.post(liberr::kNoVariantOffset);
        return false;
    }
    WordStream ws(bytes, base, errors);
    ws.seek(variantOffset);
    LibRecord rec;
    if (!ws.readRecord(rec, TextMode::Header) || rec.tag != kTagVariantHeader || !ws.scanFor(kTagLength) ||
        !ws.readRecord(rec, TextMode::Header)) {
        errors.post(liberr::kNoVariantHeader);
        return false;
    }
    // Sections are searched in enum order, each from the end of the one before, so the enum's
    // order must match the order in the library.
    for (int i = 0; i < kSectionCount; ++i) {
        const auto section = static_cast<Section>(i);
        const int tag = SectionTag(section);
        bool found = false;
        std::int64_t firstTag = -1;
        std::int64_t lengthAt = -1;
        if (ws.scanFor(tag)) {
            firstTag = ws.position();
            int skip = 0;
            // Steps over the tag word before the search for the length record.
            ws.read(skip);
            if (ws.scanFor(kTagLength)) {
                lengthAt = ws.position();
                found = ws.readRecord(rec, TextMode::Header);
            }
        }
        if (!found) {
            const int missing = SectionMissingError(section);
            if (missing == 0) return true; // optional sections: the location ends here
            errors.post(missing);
            return false;
        }
        // The section starts at the last section tag before its length record.
        std::int64_t offset = lengthAt - 2;
        for (int word = 0; offset > firstTag; offset -= 2) {
            if (ws.peek(offset, word) && word == tag) break;
        }
        const std::int64_t headerEnd = ws.position();
        const std::int64_t length = LengthRecordValue(rec.text);
        // A section must at least cover its own header records; a shorter length would send the
        // search backwards.
        if (offset + length < headerEnd) {
            errors.post(liberr::kBadSignature);
            return false;
        }
        std::int64_t next = offset + length;
        int word = 0;
        // The section's last word must be its end tag. With start 340 and length 200, next is 540
        // and the word at 538 is checked.
        if (!(ws.peek(next - 2, word) && word == tag + 1)) {
            // The length record is wrong: find the end tag instead.
            ws.seek(offset);
            // The two bytes include the end tag in the span. Without an end tag, the section runs
            // to the end of the stream.
            next = ws.scanFor(tag + 1) ? ws.position() + 2 : ws.endPosition();
        }
        out[static_cast<std::size_t>(i)] = {offset, next};
        ws.seek(next);
    }
    return true;
}

bool ReadSectionTable(std::span<const std::uint8_t> bytes, std::int64_t base, Section section,
                      TableSelection selection, ErrorRegister& errors, LibEntityList& out) {
    out.clear();
    const int tag = SectionTag(section);
    WordStream ws(bytes, base, errors);
    int word = 0;
    // The caller must pass bytes that begin at the section's start, such as a span found by
    // LocateSections.
    if (!ws.read(word) || word != tag) {
        if (const int jump = SectionJumpError(section)) errors.post(jump);
        return false;
    }
    for (;;) {
        // Remembers the position before the word, so that ReadTable can read the header record
        // from its tag on.
        const std::int64_t at = ws.position();
        if (!ws.read(word) || word == tag + 1) return true; // no table: empty
        if (word == kTagTableHeader) {
            ws.seek(at);
            break;
        }
    }
    // A damaged table leaves out empty but still returns true; the posted error is what tells it
    // from a section without a table.
    if (!ReadTable(ws, selection, errors, out)) out.clear();
    return true;
}

} // namespace kmd
