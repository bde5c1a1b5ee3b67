/*
 * Decides which configuration applies to a block reference and answers what it says about a tag.
 * The constructor turns a pattern with stars into a match mode and a plain text; Matches opens the
 * reference, fetches the name of its block and gives it to MatchesName. FindMatchingConfig asks
 * the configurations of a list in turn. LeadingNumber stands apart and reads a whole number from
 * the start of a text.
 */
#include "BlockConfig.h"

#include "db/AcDbBlockReference.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

BlockConfig::BlockConfig(const CString& name, const CString& attribute, const CString& pattern)
    : m_name(name), m_attribute(attribute), m_pattern(pattern) {
    int stars = 0;
    for (int i = 0; i < pattern.GetLength(); ++i)
        if (pattern[i] == L'*') ++stars;
    // The number of stars picks the mode: "AB" asks for equality, "AB*" for the start, "*AB*" for
    // a place further on. The stars then become blanks, and the trimming takes those at the ends,
    // which leaves "AB".
    m_mode = stars == 0 ? MatchMode::Equal : stars == 1 ? MatchMode::StartsWith : MatchMode::Contains;
    m_pattern.Replace(L'*', L' ');
    m_pattern.TrimLeft(L" ");
    m_pattern.TrimRight(L" ");
}

// Copies field by field, so a field added to the class must be added here too.
void BlockConfig::Copy(const BlockConfig& other) {
    m_name = other.m_name;
    m_attribute = other.m_attribute;
    m_pattern = other.m_pattern;
    m_mode = other.m_mode;
    m_worksheet = other.m_worksheet;
    m_rowOffset = other.m_rowOffset;
    m_partLink = other.m_partLink;
    m_columns = other.m_columns;
}

bool BlockConfig::MatchesName(const CString& blockName) const {
    switch (m_mode) {
    case MatchMode::Equal:
        return blockName == m_pattern;
    case MatchMode::StartsWith:
        return blockName.Find(m_pattern) == 0;
    case MatchMode::Contains:
        // Anywhere from the second character on, so a later occurrence counts
        // too; a name holding the text only at its start is not taken. Every
        // name begins with an empty text, so an empty pattern takes none.
        return !m_pattern.IsEmpty() && blockName.Find(m_pattern, 1) > 0;
    }
    return false;
}

bool BlockConfig::Matches(AcDbObjectId blockReference) const {
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, blockReference, AcDb::kForRead) != Acad::eOk) return false;
    bool matches = false;
    if (m_attribute != L"BlockName") {
        acutPrintf(L"Attributsdefinitionen gehen noch nicht!!!");
    } else {
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, reference->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
            std::wstring name;
            if (block->getName(name) == Acad::eOk) matches = MatchesName(CString(name));
            block->close();
        }
    }
    // The reference was opened above and must be closed whatever the comparison gave; left open,
    // it would refuse a later open for writing.
    reference->close();
    return matches;
}

CString BlockConfig::GetColumn(const CString& tag) const {
    auto it = m_columns.find(tag);
    return it == m_columns.end() ? CString() : it->second;
}

void BlockConfigPartlist::Copy(const BlockConfigPartlist& other) {
    BlockConfig::Copy(other);
    m_sumAttribute = other.m_sumAttribute;
    m_sumRow = other.m_sumRow;
    m_differenceFields = other.m_differenceFields;
}

// The order of the list is the priority, as the first match wins. The pointer still belongs to the
// list and is good while its entry stays; null means that none matched.
const BlockConfig* FindMatchingConfig(AcDbObjectId blockReference, const BlockConfigList& configs) {
    for (const auto& config : configs)
        if (config->Matches(blockReference)) return config.get();
    return nullptr;
}

const BlockConfigPartlist* FindMatchingConfig(AcDbObjectId blockReference,
                                              const BlockConfigPartlistList& configs) {
    for (const auto& config : configs)
        if (config->Matches(blockReference)) return config.get();
    return nullptr;
}

// Skips leading white space, takes one sign and stops at the first character that is not a digit:
// " -12 mm" gives -12, "mm" gives 0.
int LeadingNumber(const CString& text) {
    const std::wstring& s = text.str();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\n' || s[i] == L'\r' ||
                            s[i] == L'\v' || s[i] == L'\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    long long value = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + (s[i] - L'0');
        // Holding the value here keeps it from overflowing however many digits follow. 2147483648
        // is one more than an int can hold, so that with a minus it gives the smallest int;
        // without one the last check lowers it to 2147483647.
        if (value > 2147483648LL) value = 2147483648LL; // held, the digits may go on
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}
