// The platform file layer: atomic writes that survive failures, names matched ignoring
// case, deterministic folder listings and folder creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// User data for FailHook, naming the one kind of operation to fail. It sits on the test's stack,
// so the hook has to be cleared before it goes out of scope.
struct FailOp {
  QVFileOp op;
};
// Answering true makes the operation fail. The path is ignored, so each operation of the chosen
// kind fails while the hook is set.
bool FailHook(QVFileOp op, const char*, void* user) { return op == static_cast<FailOp*>(user)->op; }

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so sorting is what lets the tests compare whole
  // listings.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(QVFile, FailedWriteOrCommitKeepsThePreviousFile) {
  vztest::ScopedTestDirs dirs("file");
  const std::string path = dirs.saveDir() + "/a.pdb";
  ASSERT_TRUE(QVWriteWholeFile(path, "old", 3));
  // Each pass relies on the one before having left "old" in place, as the file is written only
  // once, ahead of the loop.
  for (QVFileOp op : {QVFileOp::Open, QVFileOp::Write, QVFileOp::Commit}) {
    FailOp fail{op};
    QVFileSetFaultHook(FailHook, &fail);
    EXPECT_FALSE(QVWriteWholeFile(path, "new contents", 12)) << int(op);
    QVFileSetFaultHook(nullptr, nullptr);
    std::string now;
    ASSERT_TRUE(vztest::ReadFile(path, &now));
    EXPECT_EQ(now, "old") << int(op);
    // Comparing the whole folder also catches a leftover temporary file under whatever name it
    // has.
    EXPECT_EQ(Listing(dirs.saveDir()), std::vector<std::string>{"a.pdb"})
        << "temporary file left, op " << int(op);
  }
  // A write that fails part-way through a stream is refused at close as well.
  QVFile* f = QVFileOpen(path, "wb");
  ASSERT_NE(f, nullptr);
  // This write succeeds before the hook is set, so the stream already holds "abc" when the next
  // one fails; the final "old" shows that this part was dropped too.
  EXPECT_EQ(QVFileWrite("abc", 1, 3, f), 3u);
  FailOp fail{QVFileOp::Write};
  QVFileSetFaultHook(FailHook, &fail);
  EXPECT_EQ(QVFileWrite("def", 1, 3, f), 0u);
  QVFileSetFaultHook(nullptr, nullptr);
  // The hook is gone by now, so the 0 can only come from the error the stream remembers.
  EXPECT_EQ(QVFileWrite("ghi", 1, 3, f), 0u) << "a failed stream stays failed";
  EXPECT_EQ(QVFileClose(f), -1);
  std::string now;
  ASSERT_TRUE(vztest::ReadFile(path, &now));
  EXPECT_EQ(now, "old");
}

TEST(QVFile, NamesMatchIgnoringCaseAndKeepTheirSpelling) {
  vztest::ScopedTestDirs dirs("file");
  ASSERT_TRUE(vztest::WriteFile(dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb", "x"));
  std::vector<uint8_t> data;
  ASSERT_TRUE(QVReadWholeFile(dirs.saveDir() + "/VANTARO zelvo-settings.PDB", &data));
  EXPECT_EQ(data.size(), 1u);
  // A write under another spelling replaces the existing file rather than adding one.
  ASSERT_TRUE(QVWriteWholeFile(dirs.saveDir() + "/vantaro zelvo-settings.pdb", "yy", 2));
  EXPECT_EQ(Listing(dirs.saveDir()), std::vector<std::string>{"Vantaro Zelvo-Settings.pdb"});
  EXPECT_EQ(QVFileDelete(dirs.saveDir() + "/VANTARO ZELVO-SETTINGS.pdb"), 0);
  EXPECT_TRUE(Listing(dirs.saveDir()).empty());
  // UTF-16 paths take either separator.
  std::u16string wide = QVUtf8ToUtf16(dirs.saveDir()) + u"\\\u00C9t\u00E9.pdb";
  // The path mixes the folder's own separators with a final backslash. The name is É, t, é; the
  // check below asks for é, T, É, so each letter has the opposite case.
  QVFile* f = QVFileOpenW(wide.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(QVFileClose(f), 0);
  EXPECT_TRUE(QVFileExists(dirs.saveDir() + "/\xC3\xA9T\xC3\x89.pdb")) << "Latin-1 letters fold too";
}

TEST(QVFile, ListingIsSortedAndFiltersBySuffixIgnoringCase) {
  vztest::ScopedTestDirs dirs("file");
  for (const char* n : {"b.pdb", "A.PDB", "c.txt", "a.pdb"})
    ASSERT_TRUE(vztest::WriteFile(dirs.saveDir() + "/" + n, ""));
  // A folder whose name matches the suffix: it must not appear among the files found.
  std::filesystem::create_directory(dirs.saveDir() + "/dir.pdb");
  std::vector<std::string> seen;
  std::string name;
  QVFindHandle* h = QVFindFirstFile(dirs.saveDir(), ".pdb", &name);
  ASSERT_NE(h, nullptr);
  // QVFindFirstFile has already filled in the first name, so it is stored before the next is asked
  // for.
  do seen.push_back(name);
  while (QVFindNextFile(h, &name));
  QVFindClose(h);
  // Needs a file system that tells case apart; otherwise "A.PDB" and "a.pdb" would be one file.
  EXPECT_EQ(seen, (std::vector<std::string>{"A.PDB", "a.pdb", "b.pdb"}));
  EXPECT_EQ(QVFindFirstFile(dirs.saveDir() + "/missing", ".pdb", &name), nullptr);
}

TEST(QVFile, MakeFolderPathCreatesEveryLevelAndAcceptsExisting) {
  vztest::ScopedTestDirs dirs("file");
  const std::string deep = dirs.saveDir() + "/one/two/three";
  EXPECT_EQ(QVMakeFolderPath(deep), 0);
  EXPECT_TRUE(QVFolderExists(deep));
  EXPECT_EQ(QVMakeFolderPath(deep), 0) << "an existing folder is success";
  EXPECT_EQ(QVMakeFolder(dirs.saveDir()), 0);
  ASSERT_TRUE(vztest::WriteFile(dirs.saveDir() + "/file", ""));
  EXPECT_EQ(QVMakeFolder(dirs.saveDir() + "/file"), -1) << "a file in the way is not a folder";
}
