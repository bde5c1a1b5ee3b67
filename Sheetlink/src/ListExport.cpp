#include "ListExport.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ExcelConnection.h"
#include "ExcelData.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbPoint.h"
#include "ed/aced.h"

namespace {

// The status bar's progress meter over the block references of one export.
class ProgressMeter {
public:
    explicit ProgressMeter(int count) {
        acedSetStatusBarProgressMeter(L"Untersuche BlockReferenzen", 0, count);
    }
    ~ProgressMeter() { acedRestoreStatusBar(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;
    void At(int index) { acedSetStatusBarProgressMeterPos(index); }
};

// An export that matched nothing says so, or the user sees only the
// workbook's headings and cannot tell why.
void ReportNoMatch(const CSheetlinkConfig& config, int examined) {
    const CString file = config.GetFileName();
    acutPrintf(L"\n%d %s untersucht, keine passt zur Konfiguration in %s: nichts exportiert.\n", examined,
               examined == 1 ? L"Blockreferenz" : L"Blockreferenzen",
               file.IsEmpty() ? L"WexmoorSheetlink.ini (nicht gelesen)" : file.GetString());
}

// The marks (balloons) that name the parts of one group: the cells of each
// once, in the order they were met, and how many parts the group has.
using MarkCells = std::map<CString, CString>;
struct GroupMarks {
    std::vector<MarkCells> cells;
    std::vector<std::pair<CString, int>> places; // each mark's worksheet and row offset
    std::size_t parts = 0;
};
using Marks = std::map<CString, GroupMarks>;

// One block reference to list, as it stands in model space or inside a
// block inserted there (once for each insertion), with its attributes.
template <class Config> struct Listed {
    AcDbObjectId id;
    const Config* config = nullptr;
    AttributeMap attributes;
    std::map<CString, CString> cells; // column -> text, as its configuration places them
    CString group;                    // the display name of the part's group, when it is one
};

constexpr int kMaxNesting = 16;

// The block references inside the definition of a block reference, in the
// definition's order; none for an external reference.
AcDbObjectIdArray NestedReferences(AcDbObjectId id) {
    AcDbObjectIdArray nested;
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) return nested;
    const AcDbObjectId blockId = reference->blockTableRecord();
    reference->close();
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return nested;
    if (!block->isFromExternalReference() && !block->isLayout()) {
        AcDbBlockTableRecordIterator* it = nullptr;
        if (block->newIterator(it) == Acad::eOk && it) {
            for (it->start(); !it->done(); it->step()) {
                AcDbObjectId entityId;
                if (it->getEntityId(entityId) != Acad::eOk) continue;
                AcDbBlockReference* inner = nullptr;
                if (acdbOpenObject(inner, entityId, AcDb::kForRead) != Acad::eOk) continue;
                inner->close();
                nested.append(entityId);
            }
            delete it;
        }
    }
    block->close();
    return nested;
}

// Whether a block reference carries attributes.
bool HasAttributes(AcDbBlockReference* reference) {
    AcDbObjectIterator* it = reference->attributeIterator();
    it->start();
    const bool any = !it->done();
    delete it;
    return any;
}

// The references a list takes: each with attributes that a configuration
// matches, and in one that none matches (a sub-assembly inserted as a
// block) or that carries no attributes (a bolted joint made a block) the
// references its block lists, once for each insertion, at any depth: the
// parts of a joint block inside an inserted drawing count as those of one
// in model space.
template <class Configs, class Config>
void CollectListed(AcDbObjectId id, const Configs& configs, int depth, std::vector<Listed<Config>>& out,
                   std::map<AcDbObjectId, AcDbObjectIdArray>& definitions) {
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) return;
    const AcDbObjectId blockId = reference->blockTableRecord();
    const bool attributed = HasAttributes(reference);
    reference->close();
    if (attributed) {
        if (const Config* match = FindMatchingConfig(id, configs)) {
            out.push_back({id, match, {}, {}, {}});
            return;
        }
    }
    if (depth >= kMaxNesting) return;
    auto known = definitions.find(blockId);
    if (known == definitions.end()) known = definitions.emplace(blockId, NestedReferences(id)).first;
    const AcDbObjectIdArray nested = known->second;
    for (int i = 0; i < nested.length(); ++i)
        CollectListed(nested[i], configs, depth + 1, out, definitions);
}

// The group an entity belongs to: the first of its persistent reactors that
// is a group's member record ("CV_GRPMEMBERS" of the group's dictionary).
// Null when it is in no group; `groupId` is the group's dictionary.
AcDbObjectId GroupRecordOf(const AcDbObjectIdArray& reactors, AcDbObjectId& groupId) {
    for (int i = 0; i < reactors.length(); ++i) {
        AcDbObject* record = nullptr;
        if (acdbOpenObject(record, reactors[i], AcDb::kForRead) != Acad::eOk) continue;
        groupId = record->ownerId();
        record->close();
        AcDbDictionary* group = nullptr;
        if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectId members;
        const bool isGroup = group->getAt(L"CV_GRPMEMBERS", members) == Acad::eOk && members == reactors[i];
        group->close();
        if (isGroup) return reactors[i];
    }
    groupId.setNull();
    return AcDbObjectId();
}

// The display name of the group a part's reference belongs to (the key of
// the group's dictionary from its ninth character when it begins "$CV$");
// empty when it is in no group.
CString GroupNameOf(AcDbObjectId id) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return CString();
    const AcDbObjectIdArray reactors = entity->getPersistentReactors();
    entity->close();
    AcDbObjectId groupId;
    if (GroupRecordOf(reactors, groupId).isNull()) return CString();
    AcDbDictionary* group = nullptr;
    if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) return CString();
    const AcDbObjectId parentId = group->ownerId();
    group->close();
    AcDbDictionary* parent = nullptr;
    if (acdbOpenObject(parent, parentId, AcDb::kForRead) != Acad::eOk) return CString();
    std::wstring key;
    const bool named = parent->nameAt(groupId, key) == Acad::eOk;
    parent->close();
    if (!named) return CString();
    if (key.rfind(L"$CV$", 0) == 0) key = key.size() > 8 ? key.substr(8) : std::wstring();
    return CString(key.c_str());
}

// How many entities of model space name each object among their persistent
// reactors (a group's record is named by each of its members).
std::unordered_map<AcDbObjectId, int> ReactorNamers(AcDbDatabase* db) {
    std::unordered_map<AcDbObjectId, int> namers;
    AcDbBlockTableRecord* model = nullptr;
    if (!db || acdbOpenObject(model, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return namers;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (model->newIterator(it) == Acad::eOk && it) {
        for (it->start(); !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
            for (const AcDbObjectId& reactor : entity->getPersistentReactors())
                ++namers[reactor];
            entity->close();
        }
        delete it;
    }
    model->close();
    return namers;
}

// Whether a block draws nothing but points (beside the definitions of the
// attributes it carries): the block of a group's origin marker. A part made
// a block, a balloon or a title block draws more.
bool DrawsOnlyPoints(AcDbObjectId blockId) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return false;
    bool points = true;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) == Acad::eOk && it) {
        for (it->start(); points && !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
            points = AcDbPoint::cast(entity) || AcDbAttributeDefinition::cast(entity);
            entity->close();
        }
        delete it;
    }
    block->close();
    return points;
}

// Whether a reference of model space is all its group holds as the group's
// origin marker: left alone when the part's entities were erased, or copied
// alone into a group of its own. Such a group is empty, and the check of
// the group tree at the next opening removes it and erases the marker, so
// the marker is no part. A group with groups below it, and the root group
// (where entities of no group are listed), are not empty; nor is a group
// whose one member is a reference drawing more than a marker (a balloon or
// a part's block gathered into a group of the user's), which stays.
bool AloneInItsGroup(AcDbObjectId id, std::optional<std::unordered_map<AcDbObjectId, int>>& namers) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
    AcDbDatabase* db = entity->database();
    const bool inModel = db && entity->ownerId() == db->modelSpaceId();
    const AcDbObjectIdArray reactors = entity->getPersistentReactors();
    auto* reference = AcDbBlockReference::cast(entity);
    const AcDbObjectId blockId = reference ? reference->blockTableRecord() : AcDbObjectId();
    entity->close();
    if (!inModel || !DrawsOnlyPoints(blockId)) return false;
    AcDbObjectId groupId;
    const AcDbObjectId record = GroupRecordOf(reactors, groupId);
    if (record.isNull()) return false;
    AcDbDictionary* group = nullptr;
    if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) return false;
    const bool bare = group->numEntries() == 1;
    const AcDbObjectId parentId = group->ownerId();
    group->close();
    if (!bare || parentId == db->namedObjectsDictionaryId()) return false;
    if (!namers) namers = ReactorNamers(db);
    auto named = namers->find(record);
    return named != namers->end() && named->second == 1;
}

// The references of a list with their attributes and cells. A reference
// without attributes (a part's origin marker), or whose attributes fill
// none of its configuration's columns (a title block kept as a group), is
// no part and gives no row, nor does a reference that is all its group
// holds (AloneInItsGroup). A mark of a part (a balloon, by the configuration's
// part link) whose text names the group of a part of the list gives no
// row of its own: its cells go into the part's row where that is empty. Of
// alike parts (one group name) each takes the next mark that names them,
// so that two balloons on two of them both show; the parts beyond the marks
// take the first (a balloon numbers every part of its group), and the marks
// beyond the parts fill what every part's row leaves empty; one that shows
// in none of those rows then (another number) has a row of its own in the
// position list, after the group's last part. A reference of
// another configuration that carries a mark's part link (a balloon made a
// group) is no part and gives no row.
template <class Configs, class Config>
std::vector<Listed<Config>> ListedReferences(const AcDbObjectIdArray& blockReferences, const Configs& configs,
                                             Marks* marks) {
    std::vector<Listed<Config>> all;
    std::map<AcDbObjectId, AcDbObjectIdArray> definitions;
    {
        ProgressMeter meter(blockReferences.length());
        for (int i = 0; i < blockReferences.length(); ++i) {
            meter.At(i);
            CollectListed(blockReferences[i], configs, 0, all, definitions);
        }
    }
    std::set<CString> linkTags; // the attributes by which a mark names its part
    for (const auto& config : configs)
        if (!config->GetPartLink().IsEmpty()) linkTags.insert(config->GetPartLink());
    const bool linked = !linkTags.empty();
    std::vector<Listed<Config>> kept;
    std::optional<std::unordered_map<AcDbObjectId, int>> namers; // made when first needed
    std::map<CString, std::size_t> parts;                        // the parts of each group name
    for (Listed<Config>& item : all) {
        AcDbBlockReference* reference = nullptr;
        if (acdbOpenObject(reference, item.id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIterator* it = reference->attributeIterator();
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* attribute = nullptr;
            if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            const CString tag(attribute->tagConst());
            const CString text(attribute->textStringConst());
            item.attributes[tag] = text;
            const CString column = item.config->GetColumn(tag);
            if (!column.IsEmpty()) item.cells[column] = text;
            attribute->close();
        }
        delete it;
        reference->close();
        if (item.attributes.empty() || (item.cells.empty() && !item.config->GetColumns().empty())) continue;
        if (AloneInItsGroup(item.id, namers)) continue;
        if (linked && item.config->GetPartLink().IsEmpty()) {
            // A mark's attributes under another configuration (a balloon's
            // block made a group: its marker carries them) are no part.
            if (std::any_of(linkTags.begin(), linkTags.end(),
                            [&](const CString& tag) { return item.attributes.count(tag) != 0; }))
                continue;
            item.group = GroupNameOf(item.id);
            if (!item.group.IsEmpty()) ++parts[item.group];
        }
        kept.push_back(std::move(item));
    }
    if (!linked || !marks) return kept;
    std::vector<Listed<Config>> rows;
    std::map<CString, std::vector<CString>> partsOfMark; // a mark's key -> the parts it names
    for (Listed<Config>& item : kept) {
        const CString& link = item.config->GetPartLink();
        if (!link.IsEmpty()) {
            auto named = item.attributes.find(link);
            if constexpr (std::is_same_v<Config, BlockConfigPartlist>) {
                // One mark (a position number) for two parts is named.
                const CString key = CRowData::BuildKey(item.config->GetDifferenceFields(), item.attributes);
                const CString part = named != item.attributes.end() ? named->second : CString();
                std::vector<CString>& marked = partsOfMark[key];
                if (std::find(marked.begin(), marked.end(), part) == marked.end()) {
                    if (!marked.empty() && !key.IsEmpty())
                        acutPrintf(L"\nPosition %s bezeichnet verschiedene Teile: %s und %s.\n",
                                   key.GetString(), marked.front().GetString(), part.GetString());
                    marked.push_back(part);
                }
            }
            if (named != item.attributes.end() && !named->second.IsEmpty() && parts.count(named->second)) {
                GroupMarks& given = (*marks)[named->second];
                given.parts = parts[named->second];
                if (std::find(given.cells.begin(), given.cells.end(), item.cells) == given.cells.end()) {
                    given.cells.push_back(item.cells);
                    given.places.emplace_back(item.config->GetWorksheet(), item.config->GetRowOffset());
                }
                continue;
            }
        }
        rows.push_back(std::move(item));
    }
    return rows;
}

// Where a run's list ends on one worksheet, and the columns its
// configurations fill there.
struct ListEnd {
    int nextRow = 0; // the first row below the list
    std::set<CString> columns;
};

// The rows below each list, down to where an earlier, longer list ended
// (the first row that holds nothing in any of the list's columns), are
// emptied in those columns: an export again after parts were erased leaves
// no rows of them. Other cells keep their contents.
void ClearBelowLists(const std::map<CString, ListEnd>& ends, CExcelConnection& connection) {
    constexpr int kLastRow = 1048576;
    for (const auto& [worksheet, end] : ends) {
        for (int row = std::max(end.nextRow, 1); row <= kLastRow; ++row) {
            bool any = false;
            for (const CString& column : end.columns) {
                if (!connection.CellHasValue(worksheet, column, row)) continue;
                any = true;
                connection.ClearCell(worksheet, column, row);
            }
            if (!any) break;
        }
    }
}

// The list's columns of one written row that the row left empty: what an
// earlier list put there (a part that is gone) is emptied.
void ClearUnwritten(CExcelConnection& connection, const CString& worksheet, int row,
                    const std::set<CString>& columns, const std::set<CString>& written) {
    for (const CString& column : columns)
        if (!written.count(column) && connection.CellHasValue(worksheet, column, row))
            connection.ClearCell(worksheet, column, row);
}

// Every worksheet the configurations name, with their columns; the list
// starts at the smallest row offset until rows are written there.
template <class Configs> std::map<CString, ListEnd> ListAreas(const Configs& configs) {
    std::map<CString, ListEnd> ends;
    for (const auto& config : configs) {
        auto [it, first] = ends.try_emplace(config->GetWorksheet());
        if (first || config->GetRowOffset() < it->second.nextRow) it->second.nextRow = config->GetRowOffset();
        for (const auto& [tag, column] : config->GetColumns())
            if (!column.IsEmpty()) it->second.columns.insert(column);
    }
    return ends;
}

} // namespace

bool ListMatchesAny(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences, bool partList) {
    const bool any = partList ? !ListedReferences<BlockConfigPartlistList, BlockConfigPartlist>(
                                     blockReferences, config.GetPartListConfigs(), nullptr)
                                     .empty()
                              : !ListedReferences<BlockConfigList, BlockConfig>(
                                     blockReferences, config.GetPosListConfigs(), nullptr)
                                     .empty();
    if (!any) ReportNoMatch(config, blockReferences.length());
    return any;
}

bool ExportPositionList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                        CExcelConnection& connection) {
    std::unordered_map<std::wstring, int> lastRow; // worksheet -> the last row used on it
    std::map<CString, ListEnd> ends = ListAreas(config.GetPosListConfigs());
    Marks marks;                           // part's group -> its balloons' cells
    std::map<CString, std::size_t> marked; // part's group -> its parts met so far
    const auto listed =
        ListedReferences<BlockConfigList, BlockConfig>(blockReferences, config.GetPosListConfigs(), &marks);
    // The rows each part's group has been given so far.
    std::map<CString, std::vector<std::map<CString, CString>>> shown;
    auto writeRow = [&](const CString& worksheet, int rowOffset, const std::map<CString, CString>& cells) {
        auto [it, first] = lastRow.try_emplace(worksheet.str(), rowOffset);
        if (!first && it->second < std::numeric_limits<int>::max()) ++it->second;
        const int row = it->second;
        if (first && row == 0) WarnRowZero(worksheet);
        if (row < std::numeric_limits<int>::max()) ends[worksheet].nextRow = row + 1;
        std::set<CString> written;
        for (const auto& [column, text] : cells) {
            connection.WriteCell(worksheet, column, row, text);
            written.insert(column);
        }
        ClearUnwritten(connection, worksheet, row, ends[worksheet].columns, written);
    };
    auto showsIn = [](const MarkCells& mark, const std::map<CString, CString>& row) {
        for (const auto& [column, text] : mark) {
            if (text.IsEmpty()) continue;
            auto cell = row.find(column);
            if (cell == row.end() || cell->second != text) return false;
        }
        return true;
    };
    for (const Listed<BlockConfig>& item : listed) {
        const BlockConfig* match = item.config;
        // The part's balloon gives it its position.
        std::map<CString, CString> cells = item.cells;
        const GroupMarks* group = nullptr;
        std::size_t k = 0;
        if (auto mark = marks.find(item.group); !item.group.IsEmpty() && mark != marks.end()) {
            group = &mark->second;
            const std::vector<MarkCells>& given = mark->second.cells;
            k = marked[item.group]++;
            auto fill = [&](const MarkCells& from) {
                for (const auto& [column, text] : from)
                    if (cells[column].IsEmpty()) cells[column] = text;
            };
            fill(given[k < given.size() ? k : 0]);
            for (std::size_t i = mark->second.parts; i < given.size(); ++i)
                fill(given[i]);
            shown[item.group].push_back(cells);
        }
        writeRow(match->GetWorksheet(), match->GetRowOffset(), cells);
        // After the group's last part, the marks beyond its parts that none
        // of its rows shows (two balloons with other numbers on one part)
        // are listed as balloons of their own rather than lost.
        if (group && k + 1 == group->parts) {
            const auto& rows = shown[item.group];
            for (std::size_t i = group->parts; i < group->cells.size(); ++i)
                if (std::none_of(rows.begin(), rows.end(),
                                 [&](const auto& row) { return showsIn(group->cells[i], row); }))
                    writeRow(group->places[i].first, group->places[i].second, group->cells[i]);
        }
    }
    if (listed.empty()) ReportNoMatch(config, blockReferences.length());
    ClearBelowLists(ends, connection);
    return true;
}

bool ExportPartList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                    CExcelConnection& connection) {
    CExcelData data;
    Marks marks; // part's group -> its balloons' cells
    const auto listed = ListedReferences<BlockConfigPartlistList, BlockConfigPartlist>(
        blockReferences, config.GetPartListConfigs(), &marks);
    for (const Listed<BlockConfigPartlist>& item : listed) {
        CRowData& row = data.AddAttributes(item.config->GetWorksheet(), item.attributes, *item.config);
        // A row of alike parts takes what their balloons give, the first first.
        if (auto mark = marks.find(item.group); !item.group.IsEmpty() && mark != marks.end())
            for (const MarkCells& cells : mark->second.cells)
                row.FillEmpty(cells);
    }
    if (listed.empty()) ReportNoMatch(config, blockReferences.length());
    data.Write(connection);
    std::map<CString, ListEnd> ends = ListAreas(config.GetPartListConfigs());
    for (const auto& partList : config.GetPartListConfigs())
        if (!partList->GetSumRow().IsEmpty())
            ends[partList->GetWorksheet()].columns.insert(partList->GetSumRow());
    for (const auto& [worksheet, sheet] : data.GetWorksheets()) {
        long long next = 0;
        for (std::size_t i = 0; i < sheet.GetRows().size(); ++i) {
            const CRowData& written = sheet.GetRows()[i];
            const long long row = static_cast<long long>(i) + written.GetRowOffset();
            next = std::max(next, row + 1);
            if (row < 1 || row > std::numeric_limits<int>::max()) continue;
            std::set<CString> columns{written.GetQuantityColumn()};
            for (const auto& [column, text] : written.GetCells())
                columns.insert(column);
            ClearUnwritten(connection, worksheet, static_cast<int>(row), ends[worksheet].columns, columns);
        }
        ends[worksheet].nextRow =
            static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max()));
    }
    ClearBelowLists(ends, connection);
    return true;
}
