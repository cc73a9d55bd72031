// The registry stand-in answers an install key's folder values from the settings.
#include <gtest/gtest.h>

#include "platform/qv_file.h"
#include "platform/qv_registry.h"
#include "platform/qv_settings.h"
#include "tests/support/vz_test_dirs.h"

namespace {
// The tests open the install key, read its values through Query as UTF-8 and compare them with the
// scoped test folders. Query hands the result code back through rc and returns an empty string on
// failure, so a test that expects a failure looks at rc. The folders must be in the settings
// before the key is queried.
std::string Query(HKEY key, const char16_t* value, LONG* rc) {
  WCHAR buf[128];
  // size goes in as the buffer's capacity in bytes, here 256, and comes back as the bytes of the
  // value with its terminator.
  DWORD size = sizeof buf, type = 0;
  *rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  if (*rc != ERROR_SUCCESS) return "";
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size % 2, 0u);
  // The terminator is dropped: a value of 10 characters answers size 22, and 22 / 2 - 1 = 10.
  return QVPathToUtf8(std::u16string(buf, size / 2 - 1));
}
}  // namespace

TEST(QVRegistry, InstallKeyAnswersFoldersAndNothingElse) {
  vztest::ScopedTestDirs dirs("reg");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Vantaro Zelvo", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  LONG rc;
  EXPECT_EQ(Query(key, u"SaveDir", &rc), dirs.saveDir());
  EXPECT_EQ(Query(key, u"InstallDir", &rc), dirs.installDir());
  // Value names must match whole; a known name with something appended is not found.
  Query(key, u"SaveDir0", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

  WCHAR tiny[2];
  DWORD size = sizeof tiny;
  EXPECT_EQ(RegQueryValueExW(key, u"SaveDir", nullptr, nullptr, reinterpret_cast<BYTE*>(tiny), &size),
            ERROR_MORE_DATA);
  // A buffer that is too small still learns the size it needs, terminator included. Comparing with
  // the UTF-8 length holds for folder paths in plain ASCII.
  EXPECT_EQ(size, (dirs.saveDir().size() + 1) * 2);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "a closed key is refused";

  // Neither the parent of the install key nor a key below it may open.
  for (const char16_t* other : {u"Software\\Microsoft\\Shell\\PhoneKeyMatch\\PhoneDigits", u"SOFTWARE\\Apps",
                                u"SOFTWARE\\Apps\\Vantaro Zelvo\\Deeper"}) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, other, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
  }
}

TEST(QVRegistry, InstallDirFollowsTheSettingsFileWhenTheEnvironmentIsSilent) {
  vztest::ScopedTestDirs dirs("reg");
  const std::string fromFile = dirs.root() + "/from-ini";
  ASSERT_TRUE(vztest::WriteFile(dirs.saveDir() + "/vantaro-zelvo.ini", "VZ_INSTALL_DIR=" + fromFile + "\n"));
  // The environment wins over the settings file, so the variable has to go before the file's value
  // can show.
  unsetenv("VZ_INSTALL_DIR");
  QVSettingsReload();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\apps\\Vantaro Zelvo", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  LONG rc;
  EXPECT_EQ(Query(key, u"installdir", &rc), fromFile) << "key and value names ignore case";
  RegCloseKey(key);
  QVSettingsReload();
}
