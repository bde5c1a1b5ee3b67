// One configuration of the spreadsheet export: which block references it
// takes (by block name) and where their attribute texts go.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "db/AcDbObjectId.h"
#include "ui/CString.h"

class BlockConfig {
public:
    enum class MatchMode { Equal, StartsWith, Contains };

    // The pattern's stars choose the match mode (none: equal, one: starts
    // with, more: contains) and become blanks; outer blanks are dropped.
    BlockConfig(const CString& name, const CString& attribute, const CString& pattern);
    BlockConfig() = default;
    virtual ~BlockConfig() = default;

    virtual void Copy(const BlockConfig& other);
    // Whether the block reference is one this configuration takes.
    virtual bool Matches(AcDbObjectId blockReference) const;
    // The same test on a block name.
    bool MatchesName(const CString& blockName) const;

    // The column letter of an attribute tag (case matters); empty when none.
    CString GetColumn(const CString& tag) const;
    void SetColumn(const CString& tag, const CString& column) { m_columns[tag] = column; }
    // Every tag with its column letter.
    const std::map<CString, CString>& GetColumns() const { return m_columns; }

    const CString& GetName() const { return m_name; }
    const CString& GetAttribute() const { return m_attribute; }
    const CString& GetPattern() const { return m_pattern; }
    MatchMode GetMatchMode() const { return m_mode; }
    const CString& GetWorksheet() const { return m_worksheet; }
    void SetWorksheet(const CString& worksheet) { m_worksheet = worksheet; }
    int GetRowOffset() const { return m_rowOffset; }
    void SetRowOffset(int rowOffset) { m_rowOffset = rowOffset; }
    // The tag whose text names the group of the part that a reference of
    // this configuration marks (a balloon's); empty when it marks none.
    const CString& GetPartLink() const { return m_partLink; }
    void SetPartLink(const CString& tag) { m_partLink = tag; }

private:
    CString m_name;
    CString m_attribute;
    CString m_pattern;
    MatchMode m_mode = MatchMode::Equal;
    CString m_worksheet;
    int m_rowOffset = 0;
    CString m_partLink;
    std::map<CString, CString> m_columns; // tag -> column letter
};

// A configuration of the part list: also what is added up, where the
// quantity goes and which attributes tell the groups apart.
class BlockConfigPartlist : public BlockConfig {
public:
    using BlockConfig::BlockConfig;
    BlockConfigPartlist() = default;

    using BlockConfig::Copy;
    virtual void Copy(const BlockConfigPartlist& other);

    const CString& GetSumAttribute() const { return m_sumAttribute; }
    void SetSumAttribute(const CString& tag) { m_sumAttribute = tag; }
    const CString& GetSumRow() const { return m_sumRow; }
    void SetSumRow(const CString& column) { m_sumRow = column; }
    const CString& GetDifferenceFields() const { return m_differenceFields; }
    void SetDifferenceFields(const CString& fields) { m_differenceFields = fields; }

private:
    CString m_sumAttribute;
    CString m_sumRow;
    CString m_differenceFields;
};

using BlockConfigList = std::vector<std::unique_ptr<BlockConfig>>;
using BlockConfigPartlistList = std::vector<std::unique_ptr<BlockConfigPartlist>>;

// The first configuration of the list that takes the block reference; null when none does.
const BlockConfig* FindMatchingConfig(AcDbObjectId blockReference, const BlockConfigList& configs);
const BlockConfigPartlist* FindMatchingConfig(AcDbObjectId blockReference,
                                              const BlockConfigPartlistList& configs);

// The decimal number at the start of a text (blanks and a sign before it
// allowed, as atoi reads it), 0 when there is none; held to the range of int.
int LeadingNumber(const CString& text);
