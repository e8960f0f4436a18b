// The module's side of spelling without a window: the combo texts of dictionaries, the choices with and
// without "Get more...", where dictionaries are found, the stored choice, and installing a downloaded
// dictionary archive from a loopback server: only a validly signed archive, and of it only dictionary
// files with plain names.
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zip.h>

#include "loopback_server.h"
#include "registry_store.h"
#include "spelling.h"
#include "temp_dir.h"
#include "test_keys.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Reads the whole file as raw bytes, so archives and UTF-8 text compare exactly. A file that
// cannot be opened gives an empty string, which fails a comparison with real content.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    // lstat looks at the name itself and does not follow a link, so a link whose target is missing
    // still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// A zip archive of these entries, made with minizip in a file of the folder and read back.
std::string MakeZip(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The archive always gets the same name and is unlinked after reading, so repeated calls start
    // fresh and leave nothing behind in the folder.
    const std::string path = dir.File("made.zip");
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    // The function returns a value, so the fatal ASSERT macros cannot be used here; the checks
    // record a failure and go on.
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries)
    {
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, so the file must be read only after this
    // call.
    zipClose(zip, nullptr);
    const std::string bytes = Read(path);
    ::unlink(path.c_str());
    return bytes;
}

const std::string kAff = "SET UTF-8\n";
// The first line of a dictionary file is the number of words that follow, here 2.
const std::string kDic = "2\nhej\nvärld\n";
// The .lex file names the affix and word files that belong together, so a folder holding all three
// has one dictionary.
const std::string kLex = "aff=Swedish.aff\ndic=Swedish.dic\n";

} // namespace

TEST(SpellingChoices, AComboTextIsTheNameWithoutItsFirstSpell)
{
    // The folder and the extension are dropped first, then one "Spell". "AmericanSpellSpell" loses
    // only the first and keeps "AmericanSpell". The dot in "/a.b/" must not be taken for the
    // extension, a bare "Spell" leaves an empty name, and lower-case "spell" is kept.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"/usr/share/dict/EnglishSpell.lex", L"Spelling: English"},
        {"AmericanSpellSpell.lex", L"Spelling: AmericanSpell"},
        {"/usr/share/hunspell/de_DE.dic", L"Spelling: de_DE"},
        {"/a.b/Spell.lex", L"Spelling: "},
        {"/x/spellGerman.lex", L"Spelling: spellGerman"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(CSpellingDictionaries::Format(path), text) << path;
}

TEST(SpellingChoices, GetMoreIsOfferedWhileTheSetIsIncomplete)
{
    // Covers the empty list, a single dictionary and a run of neighbouring counts. The
    // expectations are computed from kCompleteSet, so they follow that constant if it changes.
    for (size_t count : {size_t(0), size_t(1), size_t(13), size_t(14), size_t(15)})
    {
        SCOPED_TRACE(count);
        wxArrayString files;
        for (size_t i = 0; i < count; ++i)
            files.Add(wxString::Format("/d/Lang%zuSpell.lex", i));
        const CSpellingDictionaryChoices choices(files);
        const bool more = count < CSpellingDictionaryChoices::kCompleteSet;
        // "Off" is always there, then one choice per dictionary, then "Get more..." while count is
        // below kCompleteSet. One dictionary below that limit gives 1 + 1 + 1 = 3 choices.
        ASSERT_EQ(choices.size(), 1 + count + (more ? 1 : 0));
        EXPECT_EQ(choices.ChoiceByIndex(0).kind, SPELLING_OFF);
        EXPECT_EQ(choices.ChoiceByIndex(0).text, "Spelling: off");
        for (size_t i = 0; i < count; ++i)
        {
            // "Off" holds index 0, so dictionary i is found at index i + 1, in the order of the
            // files.
            EXPECT_EQ(choices.ChoiceByIndex(int(i + 1)).kind, SPELLING_DICTIONARY);
            EXPECT_EQ(choices.ChoiceByIndex(int(i + 1)).dictionary, files[i]);
        }
        const SpellingChoice& last = choices.ChoiceByIndex(int(choices.size() - 1));
        // Without "Get more..." the last choice is the last dictionary, or "off" if there are no
        // dictionaries at all.
        EXPECT_EQ(last.kind, more ? SPELLING_GET_MORE : (count ? SPELLING_DICTIONARY : SPELLING_OFF));
        if (more)
        {
            EXPECT_EQ(last.text, "Get more...");
        }
        // There must be one text per choice, or a position in the text list could not be used with
        // ChoiceByIndex.
        wxArrayString texts;
        choices.GenerateChoicesText(texts);
        EXPECT_EQ(texts.size(), choices.size());
    }
}

TEST(SpellingChoices, TheUsersDictionariesComeFirstAndMissingFoldersAreLeftOut)
{
    TempDir user, system;
    std::ofstream(user.File("Swedish.aff")) << kAff;
    std::ofstream(user.File("Swedish.dic")) << kDic;
    std::ofstream(user.File("Swedish.lex")) << kLex;
    std::ofstream(system.File("en_US.aff")) << kAff;
    std::ofstream(system.File("en_US.dic")) << kDic;
    // Of the three folders, "none" does not exist and is dropped. The last is spelled the long way
    // round, as in /tmp/a/../a, and must come back as /tmp/a.
    const CSpellingDictionaries dictionaries(
        {user.File("none"), user.Path(),
         system.Path() + "/../" + system.Path().substr(system.Path().rfind('/') + 1)});
    ASSERT_EQ(dictionaries.GetFolders().size(), 2u);
    EXPECT_EQ(dictionaries.GetFolders()[1], system.Path()) << "the folder is made normal";
    // Swedish has a .lex and a .dic but counts once, through its .lex. en_US has no .lex and is
    // listed by its .dic.
    ASSERT_EQ(dictionaries.GetFiles().size(), 2u);
    EXPECT_EQ(dictionaries.GetFiles()[0], user.File("Swedish.lex"));
    EXPECT_EQ(dictionaries.GetFiles()[1], system.File("en_US.dic"));

    const CSpellingDictionaries none({user.File("none")});
    EXPECT_TRUE(none.GetFolders().empty());
    EXPECT_TRUE(none.GetFiles().empty());
}

TEST(SpellingChoices, TheStoredChoiceIsReadBackAndZeroWithoutOne)
{
    // This first read needs a store in which no choice has been saved yet.
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 0);
    StoreDefaultSpellCheckerSetting(3);
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 3);
    StoreDefaultSpellCheckerSetting(0);
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 0);
    // A damaged negative value is no choice.
    ASSERT_TRUE(CRegistryStore::Application()->WriteInteger(L"Plugins/DefaultSpellCheckerSetting", -4));
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 0);
}

TEST(SpellingChoices, TheFilesLieInTheUsersConfigurationFolderWithTheirNamesUnchanged)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    // Copied before setenv, since changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string saved = config;
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // and "\x9fe" would be read as one escape.
    setenv("XDG_CONFIG_HOME",
           (saved + "/Gr\xc3\xbc\xc3\x9f"
                    "e")
               .c_str(),
           1);
    EXPECT_EQ(GetIniPath(kSpellIgnoreFile), wxString::FromUTF8(saved + "/Gr\xc3\xbc\xc3\x9f"
                                                                       "e/korvel/korvel_spell_ignore.ini"));
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

class DictionaryDownload : public ::testing::Test
{
protected:
    // A subfolder of target that the fixture does not create. An entry that climbs out with "../"
    // would land in target, where a test can look for it.
    std::string Folder() const { return target.File("dict"); }
    DictionaryInstall Fetch(const std::string& path = "/dict.zip")
    {
        return FetchDictionaries(server.Url(path), key.PublicBase64(), Folder(), nullptr);
    }
    // The signature is served under the archive's own path with ".sig" added.
    void Serve(const std::string& archive, const std::string& signature)
    {
        server.Set("/dict.zip", archive);
        server.Set("/dict.zip.sig", signature);
    }
    // Archives are built in dir and installed below target, so the two never mix. GoogleTest makes
    // a new fixture for each test, with its own folders, key and server.
    TempDir dir, target;
    TestSigningKey key;
    LoopbackHttpServer server;
};

TEST_F(DictionaryDownload, ASignedArchiveIsInstalledIntoTheUsersFolder)
{
    const std::string archive = MakeZip(
        dir, {{"Swedish.aff", kAff}, {"Swedish.dic", kDic}, {"Swedish.lex", kLex}, {"README.txt", "x"}});
    Serve(archive, key.Sign(archive));
    uint64_t seen = 0;
    // Each progress call overwrites seen, so afterwards it holds the last reported count, which
    // must be the full archive size.
    const DictionaryInstall result = FetchDictionaries(server.Url("/dict.zip"), key.PublicBase64(), Folder(),
                                                       [&](uint64_t received, int64_t) { seen = received; });
    ASSERT_EQ(result.outcome, DictionaryInstall::Installed);
    EXPECT_EQ(seen, archive.size());
    const std::vector<std::string> installed = {"Swedish.aff", "Swedish.dic", "Swedish.lex"};
    // The comparison depends on order: the names are expected in the order in which the archive
    // holds them.
    EXPECT_EQ(result.installed, installed);
    EXPECT_EQ(result.refused, std::vector<std::string>{"README.txt"});
    EXPECT_EQ(Read(Folder() + "/Swedish.dic"), kDic);
    EXPECT_FALSE(Exists(Folder() + "/README.txt"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat((Folder() + "/Swedish.lex").c_str(), &st), 0);
    // 0111 covers the execute bits of owner, group and others.
    EXPECT_EQ(st.st_mode & 0111, 0u) << "nothing downloaded can be run";
    // The installed dictionary is one the next start offers.
    const CSpellingDictionaries found({Folder()});
    // Three installed files make one dictionary, represented by the .lex.
    ASSERT_EQ(found.GetFiles().size(), 1u);
    EXPECT_EQ(CSpellingDictionaries::Format(found.GetFiles()[0]), "Spelling: Swedish");
}

struct RefusedCase
{
    const char* name;
    enum Signing
    {
        TRUSTED,
        TAMPERED,
        OTHER_KEY,
        NO_SIGNATURE,
        TRUNCATED_SIGNATURE
    } signing;
};

class RefusedArchives : public DictionaryDownload, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedArchives, InstallNothing)
{
    // The archive is well formed and its names are plain, so only the signature can be the reason
    // for a refusal.
    std::string archive = MakeZip(dir, {{"Swedish.aff", kAff}, {"Swedish.dic", kDic}});
    std::string signature = key.Sign(archive);
    TestSigningKey other;
    switch (GetParam().signing)
    {
    case RefusedCase::TAMPERED:
        // One flipped bit after signing keeps the length the same, so only the signature check can
        // notice it.
        archive[archive.size() / 2] ^= 0x01;
        break;
    case RefusedCase::OTHER_KEY:
        // A valid signature over the very same bytes, but by a key other than the one Fetch
        // passes.
        signature = other.Sign(archive);
        break;
    case RefusedCase::TRUNCATED_SIGNATURE:
        signature.resize(32);
        break;
    default:
        break;
    }
    server.Set("/dict.zip", archive);
    if (GetParam().signing != RefusedCase::NO_SIGNATURE)
        server.Set("/dict.zip.sig", signature);
    EXPECT_EQ(Fetch().outcome, DictionaryInstall::NotVerified);
    EXPECT_FALSE(Exists(Folder() + "/Swedish.dic"));
}

// The last argument turns each case's name into the end of the test name, which GoogleTest
// requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Spelling, RefusedArchives,
                         ::testing::Values(RefusedCase{"tampered", RefusedCase::TAMPERED},
                                           RefusedCase{"other_key", RefusedCase::OTHER_KEY},
                                           RefusedCase{"no_signature", RefusedCase::NO_SIGNATURE},
                                           RefusedCase{"truncated_signature",
                                                       RefusedCase::TRUNCATED_SIGNATURE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictionaryDownload, EntriesWithoutAPlainDictionaryNameAreLeftOut)
{
    // Even the trusted key's archive writes nothing outside the folder and nothing that could run.
    ::mkdir(Folder().c_str(), 0700);
    ::symlink(dir.File("outside.dic").c_str(), (Folder() + "/Linked.dic").c_str());
    // Seven of the nine names must be refused: those that climb up, name a subfolder, are
    // absolute, contain a backslash, start with a dot or lack a dictionary extension.
    const std::string archive = MakeZip(dir, {{"../escape.dic", "x"},
                                              {"../../escape.aff", "x"},
                                              {"sub/Inner.dic", "x"},
                                              {"/abs.dic", "x"},
                                              {"..\\back.dic", "x"},
                                              {".hidden.dic", "x"},
                                              {"run.sh", "#!/bin/sh\n"},
                                              {"Swedish.dic", kDic},
                                              {"Linked.dic", kDic}});
    Serve(archive, key.Sign(archive));
    const DictionaryInstall result = Fetch();
    // Refused entries do not make the installation fail; the good ones are still written.
    ASSERT_EQ(result.outcome, DictionaryInstall::Installed);
    const std::vector<std::string> installed = {"Swedish.dic", "Linked.dic"};
    EXPECT_EQ(result.installed, installed);
    EXPECT_EQ(result.refused.size(), 7u);
    // From the dict folder, "../" leads to target and "../../" to the folder above it, so both
    // places are checked.
    EXPECT_FALSE(Exists(target.File("escape.dic")));
    EXPECT_FALSE(Exists(target.Path() + "/../escape.aff"));
    EXPECT_FALSE(Exists(Folder() + "/sub"));
    EXPECT_FALSE(Exists(Folder() + "/run.sh"));
    EXPECT_FALSE(Exists(Folder() + "/.hidden.dic"));
    // A link at a name is replaced by the file, never written through.
    EXPECT_FALSE(Exists(dir.File("outside.dic")));
    // Read follows links, and the link's target was just shown not to exist, so getting the
    // content back proves that a real file now stands here.
    EXPECT_EQ(Read(Folder() + "/Linked.dic"), kDic);
}

TEST_F(DictionaryDownload, BadAnswersInstallNothing)
{
    const std::string archive = MakeZip(dir, {{"Swedish.dic", kDic}});
    // Both paths have a valid signature, so the failures below come from the archive's answer and
    // not from a missing signature.
    server.Set("/dict.zip.sig", key.Sign(archive));
    server.Set("/missing.zip.sig", key.Sign(archive));
    // Not found, no announced length, fewer bytes than announced, no archive at all.
    EXPECT_EQ(Fetch("/missing.zip").outcome, DictionaryInstall::NoConnection);
    server.Set("/dict.zip", LoopbackHttpServer::Answer(200, archive, -1, true));
    EXPECT_EQ(Fetch().outcome, DictionaryInstall::NoConnection);
    // Ten bytes are sent while the full size is announced.
    server.Set("/dict.zip", LoopbackHttpServer::Answer(200, archive.substr(0, 10), int64_t(archive.size())));
    EXPECT_EQ(Fetch().outcome, DictionaryInstall::Short);
    const std::string text = "no archive";
    // The text is correctly signed, so it passes verification and fails only when it is opened as
    // an archive.
    Serve(text, key.Sign(text));
    EXPECT_EQ(Fetch().outcome, DictionaryInstall::NotAnArchive);
    // Nothing is expected to listen on port 1, so the connection itself fails.
    EXPECT_EQ(FetchDictionaries("http://127.0.0.1:1/dict.zip", key.PublicBase64(), Folder(), nullptr).outcome,
              DictionaryInstall::NoConnection);
    EXPECT_FALSE(Exists(Folder() + "/Swedish.dic"));
}
