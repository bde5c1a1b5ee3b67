// What a failed save says: a full disk and a read-only file in words, the
// drawing left as it was.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EdFixture.h"
#include "ed/DocFiles.h"
#include "win/FileBytes.h"

namespace {

TEST_F(EdTest, FailedSavesSayWhy) {
    const std::filesystem::path file = m_root / "part.dwg";
    std::wstring error;
    ASSERT_TRUE(ed::saveDocument(m_doc, file.wstring(), error)) << error;
    auto content = [&] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string saved = content();

    win::FailNextAtomicWriteForTests(20);
    EXPECT_FALSE(ed::saveDocument(m_doc, file.wstring(), error));
    EXPECT_NE(error.find(L"the disk is full"), std::wstring::npos) << error;
    EXPECT_NE(error.find(file.wstring()), std::wstring::npos) << error;

    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(ed::saveDocument(m_doc, file.wstring(), error));
    EXPECT_NE(error.find(L"access denied, the file is read-only"), std::wstring::npos) << error;
    EXPECT_EQ(content(), saved);
}

} // namespace
