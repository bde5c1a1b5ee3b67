#include "CoordList.h"

#include <algorithm>
#include <cwchar>

namespace coordlist {

namespace {

constexpr int kLineChars = 511;

const wchar_t* ReadFormat(wchar_t format) {
    return format == L'S' ? L" %d %f %f %f" : L" %d, %f, %f, %f";
}

const wchar_t* WriteFormat(wchar_t format) {
    return format == L'S' ? L" %d %f %f %f\n" : L" %d, %f, %f, %f\n";
}

} // namespace

std::wstring PathIn(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + L"coordlist.txt";
}

bool IsFormat(const wchar_t* format) {
    return format && (std::wcscmp(format, L"C") == 0 || std::wcscmp(format, L"S") == 0);
}

std::vector<CoordRecord> Read(std::FILE* file, wchar_t format) {
    std::vector<CoordRecord> records;
    if (!file) return records;
    wchar_t line[kLineChars];
    // Every read that gives text is a line, the last one without a line
    // break too.
    while (std::fgetws(line, kLineChars, file)) {
        // What does not parse stays 0.
        CoordRecord rec;
        std::swscanf(line, ReadFormat(format), &rec.number, &rec.x, &rec.y, &rec.z);
        records.push_back(rec);
    }
    Sort(records);
    return records;
}

void Sort(std::vector<CoordRecord>& records) {
    // Equal numbers stand in reverse order of reading: reverse, then keep
    // that order among equals.
    std::reverse(records.begin(), records.end());
    std::stable_sort(records.begin(), records.end(),
                     [](const CoordRecord& a, const CoordRecord& b) { return a.number < b.number; });
}

void Write(std::FILE* file, const std::vector<CoordRecord>& records, wchar_t format) {
    if (!file) return;
    for (const CoordRecord& rec : records)
        std::fwprintf(file, WriteFormat(format), rec.number, static_cast<double>(rec.x),
                      static_cast<double>(rec.y), static_cast<double>(rec.z));
}

} // namespace coordlist
