// Office Open XML workbooks: a zip container (libzip) of XML parts (pugixml).
// Only what a workbook's contents need is read and written: the sheets in
// order, their cells with texts, numbers and formulas. Texts are always
// written as inline strings, so a text that looks like a formula stays text.
#include "office/WorkbookFile.h"

#include <zip.h>

#include <cstdio>
#include <cwctype>
#include <pugixml.hpp>
#include <system_error>

#include "win/FileBytes.h"
#include "win/TextCodec.h"

namespace office {
namespace {

// Reads a spreadsheet container into sheets of cells and writes such sheets back as a complete new
// archive. Loading follows relationships: the package's lead to the workbook part, the workbook's
// map ids to sheet parts and name the shared texts, which must be read before the cells that refer
// to them by index. One ZipReader serves a whole load because it sums the bytes handed out, just
// as one cell counter runs through the sheets. Saving builds the parts as strings, lets libzip
// pack them in memory, reads the archive back and writes the file last.
constexpr zip_uint64_t kMaxPartBytes = 64u << 20;
// All parts read from one file together: sheets naming one large part many
// times cannot make the reader take more.
constexpr zip_uint64_t kMaxTotalBytes = 256u << 20;
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used twice when saving: as the namespace behind the r: prefix, and as the front of relationship
// types such as kRelNs + "/worksheet".
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";

std::wstring Wide(const char* utf8) {
    return win::Utf8ToWide(utf8 ? utf8 : "");
}

std::string Utf8(const std::wstring& text) {
    return win::WideToUtf8(text);
}

// Characters XML cannot carry are written as _xHHHH_, as the format does.
std::string EscapeText(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        // Tab, line feed and carriage return are the control characters XML 1.0 allows, so they
        // pass through. Character 0x01 becomes the seven characters _x0001_.
        if ((c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE || c == 0xFFFF) {
            wchar_t buf[16];
            std::swprintf(buf, 16, L"_x%04X_", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return Utf8(out);
}

std::wstring UnescapeText(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so i + 6 must still lie inside the text. In
        // "_x000A_" the digits at i + 2 to i + 5 give 0x000A; i then moves to the closing
        // underscore and the loop's own step goes past it. Whatever does not fit the pattern is
        // copied one character at a time.
        if (text[i] == L'_' && i + 6 < text.size() && text[i + 1] == L'x' && text[i + 6] == L'_' &&
            std::iswxdigit(static_cast<wint_t>(text[i + 2])) &&
            std::iswxdigit(static_cast<wint_t>(text[i + 3])) &&
            std::iswxdigit(static_cast<wint_t>(text[i + 4])) &&
            std::iswxdigit(static_cast<wint_t>(text[i + 5]))) {
            out += static_cast<wchar_t>(std::wcstoul(text.substr(i + 2, 4).c_str(), nullptr, 16));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps an archive open for reading while the object lives. It works on the caller's buffer
// without copying it, so the bytes must outlive the reader. Ask ok() first: has() and read() pass
// m_zip on without testing it.
class ZipReader {
public:
    explicit ZipReader(std::span<const std::uint8_t> bytes) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to free the buffer, which stays the caller's.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (src) {
            m_zip = zip_open_from_source(src, ZIP_RDONLY, &error);
            // An opened archive owns its source and frees it; after a failed open the source still
            // has to be freed here.
            if (!m_zip) zip_source_free(src);
        }
        zip_error_fini(&error);
    }
    ~ZipReader() {
        if (m_zip) zip_discard(m_zip);
    }
    // A copy would discard the same archive handle a second time.
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool ok() const { return m_zip != nullptr; }
    bool has(const std::string& name) const { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }
    // The part's bytes; false when it is missing, too large or unreadable.
    bool read(const std::string& name, std::string& bytes) const {
        const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
        zip_stat_t st;
        // The order matters: a size above kMaxPartBytes is refused before it is added to m_total,
        // so the sum cannot overflow. In units of 1 << 20, with 200 already taken, a part of 60 is
        // within the part limit but fails the total, as 260 is above 256.
        if (index < 0 || zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartBytes || m_total + st.size > kMaxTotalBytes) {
            return false;
        }
        // Charged before the read and not given back when it fails. A part read twice counts
        // twice.
        m_total += st.size;
        zip_file_t* f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!f) return false;
        bytes.resize(st.size);
        const zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
        zip_fclose(f);
        // A short or failed read gives false although bytes has been resized by then, so its
        // content must not be used after false.
        return got == static_cast<zip_int64_t>(st.size);
    }

private:
    zip_t* m_zip = nullptr;
    // Mutable because read() is const for its callers but still has to keep the running total.
    mutable zip_uint64_t m_total = 0;
};

// A part's XML; false when it is missing, unreadable or holds more tags than
// any file the reader takes (each becomes a node of some 70 bytes).
bool ParsePart(const ZipReader& zip, const std::string& name, pugi::xml_document& doc) {
    std::string bytes;
    if (!zip.read(name, bytes)) return false;
    std::size_t tags = 0;
    for (const char c : bytes) {
        // Closing tags and any < inside a comment count too, so the number is not below that of
        // the elements. Counting before the parse means the nodes of an oversized part are never
        // built.
        if (c == '<' && ++tags > kMaxPartTags) return false;
    }
    // load_buffer parses a copy of the bytes, so the document stays valid after this string is
    // gone. The parse result converts to false on malformed XML.
    return doc.load_buffer(bytes.data(), bytes.size());
}

// The part a relationship points to, as a name in the container.
std::string ResolveTarget(const std::string& base, const std::string& target) {
    // A leading slash makes the path count from the container's root, where entry names carry no
    // slash in front.
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string folder = base.substr(0, base.rfind('/') + 1);
    std::string rest = target;
    // Each "../" takes one folder off the base. With base "xl/workbook.xml" and target
    // "../docs/a.xml", folder goes from "xl/" to "xl" to "", which gives "docs/a.xml". At the root
    // a further step up changes nothing, since rfind finds no slash and npos + 1 is 0.
    while (rest.rfind("../", 0) == 0) {
        rest = rest.substr(3);
        if (!folder.empty()) folder.pop_back();
        folder = folder.substr(0, folder.rfind('/') + 1);
    }
    return folder + rest;
}

// A part's relationships lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
std::string RelsOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

// Relationship types are compared by their last segment, because the strict and transitional forms
// of the format put different namespaces in front of it.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text of a shared or inline string: its <t> elements, phonetic runs left out.
std::wstring StringItemText(const pugi::xml_node& item) {
    std::wstring text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (std::string(n.name()) == "t") {
            text += Wide(n.child_value());
        } else if (std::string(n.name()) == "r") {
            text += Wide(n.child("t").child_value());
        }
    }
    // Done after the runs are joined, so an escape split over two runs is still recognised.
    return UnescapeText(text);
}

// "B12" -> row 12, column 2.
bool ParseReference(const char* ref, long& row, long& column) {
    std::wstring letters;
    std::size_t i = 0;
    const std::string r = ref ? ref : "";
    while (i < r.size() && std::isalpha(static_cast<unsigned char>(r[i])))
        letters += static_cast<wchar_t>(r[i++]);
    // ColumnNumber gives 0 for no letters, more than three letters or a column past kMaxColumn,
    // and the next line turns that into a failure.
    column = ColumnNumber(letters);
    // One to eight digits must follow the letters. That keeps row below 100,000,000, which fits a
    // 32-bit long, before it is compared with kMaxRow. On false, row and column may already have
    // been changed.
    if (column == 0 || i == r.size() || i + 8 < r.size()) return false;
    row = 0;
    for (; i < r.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(r[i]))) return false;
        row = row * 10 + (r[i] - '0');
    }
    return row >= 1 && row <= kMaxRow;
}

// Adds the sheet's cells; `cells` counts those of the whole file, which may
// hold kMaxFileCells at most.
bool ReadSheet(const ZipReader& zip, const std::string& part, const std::vector<CellText>& shared,
               Sheet& sheet, std::size_t& cells) {
    pugi::xml_document doc;
    if (!ParsePart(zip, part, doc)) return false;
    // Rows and cells may leave out their r attribute and then follow the one before; nextRow and
    // nextColumn hold that place. After a cell "C5", a cell without a reference lands in D5.
    long nextRow = 1;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
        long r = row.attribute("r").as_int(static_cast<int>(nextRow));
        nextRow = r + 1;
        long nextColumn = 1;
        for (pugi::xml_node c : row.children("c")) {
            long cr = r;
            long cc = nextColumn;
            // A cell's own reference wins over the number of its row. One that cannot be parsed
            // drops the cell and leaves nextColumn as it was.
            if (c.attribute("r") && !ParseReference(c.attribute("r").value(), cr, cc)) continue;
            nextColumn = cc + 1;
            // ParseReference checks its own limits; this test covers places that came from
            // counting or from the row's r attribute.
            if (cr < 1 || cr > kMaxRow || cc < 1 || cc > kMaxColumn) continue;
            const std::string type = c.attribute("t").value();
            Cell cell;
            cell.formula = Wide(c.child_value("f"));
            const std::wstring value = Wide(c.child_value("v"));
            if (type == "s") {
                // The value is a position in the shared texts. A position past the end leaves the
                // text empty, and the cell then stays only if it has a formula.
                const unsigned long index = std::wcstoul(value.c_str(), nullptr, 10);
                if (index < shared.size()) cell.text = shared[index];
            } else if (type == "inlineStr") {
                cell.text = StringItemText(c.child("is"));
            } else if (type == "str" || type == "e") {
                // Type str is the text a formula gave and e an error value such as #DIV/0!; both
                // are kept as plain text.
                cell.text = UnescapeText(value);
            } else {
                // A number keeps the digits found in the file, so nothing is rounded by a
                // conversion. Other types land here too: a boolean of type b becomes the number 1
                // or 0.
                cell.text = value;
                cell.number = true;
            }
            if (cell.text.empty() && cell.formula.empty()) continue;
            // A second cell at the same place replaces the first and is not counted again.
            auto [at, added] = sheet.cells.insert_or_assign({cr, cc}, std::move(cell));
            (void)at;
            // The counter goes one above the limit before the read stops. LoadWorkbookBytes relies
            // on that to tell too many cells from a damaged part.
            if (added && ++cells > kMaxFileCells) return false;
        }
    }
    return true;
}

// The way back from ParseReference: row 12, column 2 gives "B12".
std::string CellReference(long row, long column) {
    return Utf8(ColumnLetters(column)) + std::to_string(row);
}

// pugixml delivers its output in pieces, which the local writer joins. format_raw adds no
// indentation or line breaks of its own.
std::string XmlText(const pugi::xml_document& doc) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}

// The document gets its own declaration node, so save() writes that one and adds no default.
// Callers reach the root element again by its name.
pugi::xml_document NewDoc(const char* root, const char* ns) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    doc.append_child(root).append_attribute("xmlns") = ns;
    return doc;
}

std::string SheetXml(const Sheet& sheet) {
    pugi::xml_document doc = NewDoc("worksheet", kMain);
    pugi::xml_node data = doc.child("worksheet").append_child("sheetData");
    pugi::xml_node row;
    long current = 0;
    // A row element begins where the row number changes, so the cells of one row must follow each
    // other in sheet.cells. Cells at (1,1), (1,3) and (4,2) give two row elements, 1 and 4.
    // current starts at 0 because rows count from 1.
    for (const auto& [at, cell] : sheet.cells) {
        if (at.first != current) {
            current = at.first;
            row = data.append_child("row");
            row.append_attribute("r") = std::to_string(current).c_str();
        }
        pugi::xml_node c = row.append_child("c");
        c.append_attribute("r") = CellReference(at.first, at.second).c_str();
        if (cell.number) {
            // The format's schema wants f before v, so the formula is appended first here and in
            // the branch below.
            if (!cell.formula.empty()) c.append_child("f").text() = Utf8(cell.formula).c_str();
            c.append_child("v").text() = Utf8(cell.text).c_str();
        } else if (!cell.formula.empty()) {
            // Marks the value as the text result of a formula; without a type it would be read as
            // a number.
            c.append_attribute("t") = "str";
            c.append_child("f").text() = Utf8(cell.formula).c_str();
            c.append_child("v").text() = EscapeText(cell.text).c_str();
        } else {
            c.append_attribute("t") = "inlineStr";
            pugi::xml_node t = c.append_child("is").append_child("t");
            // Tells readers to keep blanks at the start and end of the text.
            t.append_attribute("xml:space") = "preserve";
            t.text() = EscapeText(cell.text).c_str();
        }
    }
    return XmlText(doc);
}

// SheetXml gives its cells no style index, so they use entry 0 of cellXfs, which in turn names
// font 0, fill 0 and border 0. Whoever adds an entry must also raise the count of its list.
constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Arial"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

} // namespace

// Counts in base 26 with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28. Three letters reach
// at most 18278, so n cannot overflow. The result 0 stands for no valid column.
long ColumnNumber(std::wstring_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    long n = 0;
    for (wchar_t c : letters) {
        const wchar_t u = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        if (u < L'A' || u > L'Z') return 0;
        n = n * 26 + (u - L'A' + 1);
    }
    return n <= kMaxColumn ? n : 0;
}

// Finds the last letter first. As there is no zero digit, 1 is taken off before each division: 28
// gives 27 % 26 = 1, a B, then 27 / 26 = 1, an A, so "AB". 26 gives Z and ends there. Zero or less
// gives an empty text.
std::wstring ColumnLetters(long column) {
    std::wstring out;
    while (column > 0) {
        const long d = (column - 1) % 26;
        out.insert(out.begin(), static_cast<wchar_t>(L'A' + d));
        column = (column - 1) / 26;
    }
    return out;
}

bool LoadWorkbook(const std::filesystem::path& file, std::vector<Sheet>& sheets, std::wstring& error) {
    sheets.clear();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory. ec comes first
    // because size means nothing when the query failed.
    if (ec || size > kMaxTotalBytes) {
        error = ec ? L"The file cannot be read" : L"The file is too large";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    FILE* f = win::OpenStreamWithoutWaiting(file, "rb");
    // A file that shrank after its size was taken yields fewer bytes and is refused.
    const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    if (!read) {
        error = L"The file cannot be read";
        return false;
    }
    return LoadWorkbookBytes(bytes, sheets, error);
}

bool LoadWorkbookBytes(std::span<const std::uint8_t> bytes, std::vector<Sheet>& sheets, std::wstring& error) {
    sheets.clear();
    ZipReader zip(bytes);
    if (!zip.ok()) {
        error = L"The file format or file extension is not valid";
        return false;
    }
    // The workbook part: named by the package's relationships.
    std::string workbookPart = "xl/workbook.xml";
    pugi::xml_document rels;
    // Relationships that are missing or unreadable are no error: the usual part name set above
    // stays in use. If several entries match, the last one counts.
    if (ParsePart(zip, "_rels/.rels", rels)) {
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
            if (EndsWith(r.attribute("Type").value(), "/officeDocument")) {
                workbookPart = ResolveTarget("", r.attribute("Target").value());
            }
        }
    }
    pugi::xml_document workbook;
    if (!ParsePart(zip, workbookPart, workbook)) {
        error = L"The file holds no workbook";
        return false;
    }
    std::map<std::string, std::string> targets;
    std::string sharedPart;
    pugi::xml_document wbRels;
    if (ParsePart(zip, RelsOf(workbookPart), wbRels)) {
        for (pugi::xml_node r : wbRels.child("Relationships").children("Relationship")) {
            // Targets count from the workbook's folder: "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml".
            const std::string target = ResolveTarget(workbookPart, r.attribute("Target").value());
            targets[r.attribute("Id").value()] = target;
            if (EndsWith(r.attribute("Type").value(), "/sharedStrings")) sharedPart = target;
        }
    }
    // The texts of the cells: a file whose shared strings are there but
    // cannot be read (too large, damaged) is refused, never read without
    // its texts, which a save would then drop.
    std::vector<CellText> shared;
    if (!sharedPart.empty() && zip.has(sharedPart)) {
        // Declared inside this block so that the parsed tree is freed before the sheets are read.
        pugi::xml_document sst;
        if (!ParsePart(zip, sharedPart, sst)) {
            error = L"The texts of the file cannot be read";
            return false;
        }
        // Each si adds an entry even when its text is empty, because cells refer to the texts by
        // position.
        for (pugi::xml_node si : sst.child("sst").children("si"))
            shared.emplace_back(StringItemText(si));
    }
    std::size_t cells = 0;
    for (pugi::xml_node s : workbook.child("workbook").child("sheets").children("sheet")) {
        Sheet sheet;
        sheet.name = Wide(s.attribute("name").value());
        pugi::xml_attribute id = s.attribute("r:id");
        if (!id) {
            // A file may bind the relationship namespace to another prefix, so an attribute ending
            // in ":id" is taken as well. "sheetId" has no colon and does not match.
            for (pugi::xml_attribute a : s.attributes())
                if (EndsWith(a.name(), ":id")) id = a;
        }
        auto target = targets.find(id.value());
        // One failing sheet ends the load and empties the list, so the caller gets no part of a
        // workbook. The sheet is moved into the list only after this test, as the message still
        // needs its name.
        if (target == targets.end() || !ReadSheet(zip, target->second, shared, sheet, cells)) {
            sheets.clear();
            error = cells > kMaxFileCells ? L"The file holds more cells than can be read"
                                          : L"The sheet \"" + sheet.name + L"\" cannot be read";
            return false;
        }
        sheets.push_back(std::move(sheet));
    }
    if (sheets.empty()) {
        error = L"The workbook has no sheet";
        return false;
    }
    return true;
}

bool SaveWorkbook(const std::filesystem::path& file, const std::vector<Sheet>& sheets, std::wstring& error) {
    // Entry name and content of each part. libzip is given pointers into these strings, so the
    // list must be complete before the first zip_source_buffer: growing it later could move them.
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
    pugi::xml_document workbook = NewDoc("workbook", kMain);
    workbook.child("workbook").append_attribute("xmlns:r") = kRelNs;
    pugi::xml_node sheetList = workbook.child("workbook").append_child("sheets");
    pugi::xml_document wbRels = NewDoc("Relationships", kPackageRels);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // One number ties together the part name, the sheetId and the relationship id: the first
        // sheet gets sheet1.xml, 1 and rId1.
        const std::string n = std::to_string(i + 1);
        const std::string part = "xl/worksheets/sheet" + n + ".xml";
        types +=
            R"(<Override PartName="/)" + part +
            R"(" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
        pugi::xml_node s = sheetList.append_child("sheet");
        s.append_attribute("name") = Utf8(sheets[i].name).c_str();
        s.append_attribute("sheetId") = n.c_str();
        s.append_attribute("r:id") = ("rId" + n).c_str();
        pugi::xml_node r = wbRels.child("Relationships").append_child("Relationship");
        r.append_attribute("Id") = ("rId" + n).c_str();
        r.append_attribute("Type") = (std::string(kRelNs) + "/worksheet").c_str();
        r.append_attribute("Target") = ("worksheets/sheet" + n + ".xml").c_str();
        parts.emplace_back(part, SheetXml(sheets[i]));
    }
    pugi::xml_node styles = wbRels.child("Relationships").append_child("Relationship");
    // The next id after those of the sheets: two sheets hold rId1 and rId2, so the styles get
    // rId3.
    styles.append_attribute("Id") = ("rId" + std::to_string(sheets.size() + 1)).c_str();
    styles.append_attribute("Type") = (std::string(kRelNs) + "/styles").c_str();
    styles.append_attribute("Target") = "styles.xml";
    types += "</Types>";
    parts.emplace_back("[Content_Types].xml", types);
    parts.emplace_back(
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(</Relationships>)");
    parts.emplace_back("xl/workbook.xml", XmlText(workbook));
    parts.emplace_back("xl/_rels/workbook.xml.rels", XmlText(wbRels));
    parts.emplace_back("xl/styles.xml", kStyles);

    // The archive is made in memory and written as a whole, so that a failed
    // write leaves the old file as it was and says why it failed.
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t* zip = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &zerr) : nullptr;
    zip_error_fini(&zerr);
    if (!zip) {
        if (memory) zip_source_free(memory);
        error = L"The file cannot be written: not enough memory";
        return false;
    }
    // The archive drops its own reference to the source when it is closed or discarded. This extra
    // one keeps the buffer alive and is given up by zip_source_free on each path below.
    zip_source_keep(memory); // read back after the archive is closed
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        // A successful add passes src to the archive; after a failed one it must be freed here.
        if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            ok = false;
            break;
        }
    }
    // The buffers are read when the archive is closed, while parts still lives.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(memory);
        error = L"The file cannot be written: not enough memory";
        return false;
    }
    std::string archive;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0) {
        archive.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t n = zip_source_read(memory, archive.data(), st.size);
        zip_source_close(memory);
        // A short read counts as a failure, so a truncated archive does not reach the file.
        ok = n == static_cast<zip_int64_t>(st.size);
    } else {
        ok = false;
    }
    zip_source_free(memory);
    if (!ok) {
        error = L"The file cannot be written: not enough memory";
        return false;
    }
    if (const std::error_code ec = win::WriteFileAtomic(file, archive)) {
        error = L"The file cannot be written: " + win::WriteFailureText(ec, file);
        return false;
    }
    return true;
}

} // namespace office
