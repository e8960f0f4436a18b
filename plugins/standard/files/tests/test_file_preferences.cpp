// The file item preferences in the settings store of the key the host names: their defaults, values
// read back by any reader of the store, the machine-wide fallback, and nothing stored without a key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "file_preferences.h"
#include "file_renderer.h"
#include "registry_store.h"
#include "temp_dir.h"

using namespace Korvel;

namespace
{

// Serves both as the value of KorvelRegKey and as the folder name below the user's and the
// machine-wide settings roots.
constexpr const char* kKey = "KorvelFilePreferenceTests";
// Ends in a slash so that a value name can be appended directly.
const std::wstring kGroup = L"Plugins/File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30/";

class FilePreferences : public ::testing::Test
{
protected:
    // Both settings roots point into the test's own temporary directory, so real user settings
    // neither influence the results nor get overwritten. This has to happen before the first
    // preference is read or written.
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mDir.File("system").c_str(), 1);
        setenv("KorvelRegKey", kKey, 1);
    }
    void TearDown() override { unsetenv("KorvelRegKey"); }

    // A second reader of the same files, as another running copy of the program would be.
    CRegistryStore OtherReader()
    {
        return CRegistryStore(mDir.File("config/") + kKey, mDir.File("system/") + kKey);
    }

    Testing::TempDir mDir;
};

TEST_F(FilePreferences, MissingValuesReadAsTheirDefaults)
{
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_DONT_SHOW_PDF_HINT), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 1);
    // 4 and -1 lie just outside the valid numbers 0 to 3; both read as 0 instead of failing.
    EXPECT_EQ(CFileRenderer::GetPreference(4), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(-1), 0);
}

TEST_F(FilePreferences, AWrittenValueIsReadBackByEveryReader)
{
    // Indexed by preference number, so the order here must follow the FILE_PREF_ constants.
    const wchar_t* names[] = {L"AutoPreview", L"AutoEdit", L"DontShowPdfHint", L"WarnOpen"};
    for (int pref = 0; pref < 4; ++pref)
    {
        // Each value is the opposite of its default, because a lost write would otherwise go
        // unnoticed: WarnOpen defaults to 1 and gets 0, the others default to 0 and get 1.
        const int value = pref == FILE_PREF_WARN_OPEN ? 0 : 1;
        CFileRenderer::SetPreference(pref, value);
        EXPECT_EQ(CFileRenderer::GetPreference(pref), value) << pref;
        CRegistryStore other = OtherReader();
        int32_t stored = -1;
        ASSERT_EQ(other.ReadInteger(kGroup + names[pref], stored), REG_FOUND) << pref;
        EXPECT_EQ(stored, value);
    }
    // A change made by another copy is seen at the next read: nothing is cached.
    OtherReader().WriteInteger(kGroup + L"AutoEdit", 7);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT), 7);
    // An unknown number is ignored on writing; in particular it does not end up as a value named
    // after itself.
    CFileRenderer::SetPreference(9, 1);
    EXPECT_FALSE(OtherReader().HasValue(kGroup + L"9"));
}

TEST_F(FilePreferences, AMachineWideValueIsReadWhenTheUserHasNone)
{
    // mkdir creates one level at a time, so the root comes before the key's folder.
    mkdir(mDir.File("system").c_str(), 0700);
    mkdir(mDir.File(std::string("system/") + kKey).c_str(), 0700);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // first read.
    std::ofstream(mDir.File(std::string("system/") + kKey + "/registry.conf"))
        << "[/Plugins/File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30]\nWarnOpen=i:0\nAutoPreview=i:1\n";
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 1);
    // The user's 0 has to win over the machine-wide 1; if the write were lost, the next read would
    // still give 1.
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
}

TEST_F(FilePreferences, WithoutTheKeyNothingIsStoredAndTheDefaultsHold)
{
    CFileRenderer::SetPreference(FILE_PREF_WARN_OPEN, 0);
    unsetenv("KorvelRegKey");
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 1);
    // The stored 0 is out of reach without the key, so the default 1 comes back.
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 1);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
    // An empty key name counts as no key.
    setenv("KorvelRegKey", "", 1);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 1);
    setenv("KorvelRegKey", kKey, 1);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 0);
    // Still 0 with the key back: the 1 set while it was missing was dropped, not kept for later.
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
}

} // namespace
