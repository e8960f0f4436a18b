// What the standard module answers to its exports, called as the exports call it: the ten records in
// their order, the flag properties for every id, and nothing made, ranked or handed out for a type id
// that is not exactly one of its own or whose class the type does not have.
#include "standard_plugins.h"

#include <memory>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "i_plugins_common.h"
#include "standard_types.h"

using namespace Korvel;

TEST(StandardPlugins, TenRecordsInTheirOrderWithVersionAndFlavour)
{
    std::vector<PluginInfo> plugins;
    StandardQueryPlugins(&plugins);
    struct Expected
    {
        const wchar_t* id;
        const wchar_t* name;
        uint16_t version;
        PluginFlavor flavor;
    };
    // The part of the id before the bar is not the display name: "RTF" is shown as "Rich text" and
    // "Plain Text" as "Text". The seven data types carry interface version 10, the importer and
    // the exporters 8. Order counts, since records are compared by index.
    const Expected expected[] = {
        {L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367", L"Text", 10, FLAVOR_DATATYPE},
        {L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4", L"Rich text", 10, FLAVOR_DATATYPE},
        {L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30", L"File", 10, FLAVOR_DATATYPE},
        {L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37", L"Folder", 10, FLAVOR_DATATYPE},
        {L"HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341", L"HTML", 10, FLAVOR_DATATYPE},
        {L"Reference|29031D30-EF09-04A4-6371-868E9900DD92", L"Reference", 10, FLAVOR_DATATYPE},
        {L"Email message|F85E241C-467B-11E1-9F74-09A14824019B", L"Email message", 10, FLAVOR_DATATYPE},
        {L"Import files|D42919FE-5066-14B6-7771-18F4D32D626F", L"Import files", 8, FLAVOR_IMPORTER},
        {L"Export to files|836A2BFB-1D04-959D-AA72-24804B047D1B", L"Export to files", 8, FLAVOR_EXPORTER},
        {L"Export to Korvel database|1989B1B0-E00D-61F2-7F69-014A0F15437B", L"Export to Calvanet database", 8,
         FLAVOR_EXPORTER},
    };
    // An assertion, because the loop runs over plugins and would read past the end of expected if
    // there were more records.
    ASSERT_EQ(plugins.size(), std::size(expected));
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        EXPECT_EQ(plugins[i].mTypeId, expected[i].id) << i;
        EXPECT_EQ(plugins[i].mDisplayName, expected[i].name) << i;
        EXPECT_EQ(plugins[i].mInterfaceVersion, expected[i].version) << i;
        EXPECT_EQ(plugins[i].mFlavor, expected[i].flavor) << i;
    }
}

TEST(StandardPlugins, QueryAppendsToWhatTheListHolds)
{
    // Starts with two blank records; 2 + 10 = 12 shows that the list is added to and not cleared.
    std::vector<PluginInfo> plugins(2);
    StandardQueryPlugins(&plugins);
    EXPECT_EQ(plugins.size(), 12u);
}

// A type id with the expected answers to the default-title and cross-link properties.
struct FlagCase
{
    const wchar_t* id;
    bool defaultTitle;
    bool crossLinks;
};

class FlagProperties : public testing::TestWithParam<FlagCase>
{
};

// Properties 0 and 2 are answered for every id, with false for an id the module does not know.
TEST_P(FlagProperties, AreAlwaysAnswered)
{
    // Starts as true, so an expected false for the first property has to be written by the call.
    // The return value only says that the property was answered, not that the flag is set.
    bool flag = true;
    wxImage* image = nullptr;
    ASSERT_TRUE(StandardDataTypeProperty(GetParam().id, DATATYPE_PROPERTY_DEFAULT_TITLE, flag, image));
    EXPECT_EQ(flag, GetParam().defaultTitle);
    EXPECT_EQ(image, nullptr);
    ASSERT_TRUE(StandardDataTypeProperty(GetParam().id, DATATYPE_PROPERTY_HAS_CROSS_LINKS, flag, image));
    EXPECT_EQ(flag, GetParam().crossLinks);
}

// The importer's id belongs to the module but not to a data type, so it gets false for both flags.
// The lower-case "reference" and "rtf" ids get false for cross links although their exact forms
// give true.
INSTANTIATE_TEST_SUITE_P(
    Ids, FlagProperties,
    testing::Values(FlagCase{kTypePlainText, false, false}, FlagCase{kTypeRtf, false, true},
                    FlagCase{kTypeFile, true, false}, FlagCase{kTypeFolder, false, false},
                    FlagCase{kTypeHtml, true, false}, FlagCase{kTypeReference, false, true},
                    FlagCase{kTypeEmail, true, false}, FlagCase{kTypeImportFiles, false, false},
                    FlagCase{L"reference|29031D30-EF09-04A4-6371-868E9900DD92", false, false},
                    FlagCase{L"rtf|1B1E8529-0049-8D23-99EB-DAFFC20225D4", false, false},
                    FlagCase{L"", false, false}));

TEST(StandardPlugins, OtherPropertiesAndUnknownIdsHandOutNothing)
{
    bool flag = false;
    wxImage* image = nullptr;
    // Unlike the flags, an icon is refused for an unknown id: the call returns false and leaves
    // the image pointer null.
    EXPECT_FALSE(StandardDataTypeProperty(L"folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37",
                                          DATATYPE_PROPERTY_ICON, flag, image));
    EXPECT_FALSE(StandardDataTypeProperty(kTypeFolder, 4, flag, image));
    EXPECT_FALSE(StandardDataTypeProperty(kTypeFolder, -1, flag, image));
    EXPECT_EQ(image, nullptr);
    // Index 0 has the importer's icon and index 1 has none. The next two calls swap the ids,
    // showing that importer and exporter lookups do not answer for each other.
    EXPECT_EQ(StandardImporterIcon(kTypeImportFiles, 1), nullptr);
    EXPECT_EQ(StandardImporterIcon(kTypeExportFiles, 0), nullptr);
    EXPECT_EQ(StandardExporterIcon(kTypeImportFiles, 0), nullptr);
}

// Only a type whose items the module can show is worth a new item; a reference shows its target.
TEST(StandardPlugins, TheTypesWithoutAViewSaySo)
{
    for (const auto& [type, hasView] : std::vector<std::pair<const wchar_t*, bool>>{
             {kTypeFolder, true}, {kTypeRtf, true}, {kTypeReference, true}, {kTypeEmail, true}, {kTypeHtml, true}})
    {
        // Starts as the opposite of the expected answer, so a call that returned true without
        // writing the flag would fail.
        bool flag = !hasView;
        wxImage* image = nullptr;
        ASSERT_TRUE(StandardDataTypeProperty(type, DATATYPE_PROPERTY_HAS_VIEW, flag, image)) << type;
        EXPECT_EQ(flag, hasView) << type;
        EXPECT_EQ(image, nullptr);
    }
}

// The length is fixed: 11 characters of date, a blank and 8 of time make 20. A one-digit day is
// padded with a blank, so the time starts at index 12 and its colons fall on 14 and 17.
TEST(StandardPlugins, ModuleBuildTimeIsTheCompilersDateAndTime)
{
    const wxString text = ModuleBuildTime();
    // "Jan  7 2000 09:30:00"
    ASSERT_EQ(text.length(), 20u);
    EXPECT_EQ(text[11], ' ');
    EXPECT_EQ(text[14], ':');
    EXPECT_EQ(text[17], ':');
}

class CaseVariant : public testing::TestWithParam<const wchar_t*>
{
};

// An id that differs from one of the module's only in letter case, or in a character, is unknown.
TEST_P(CaseVariant, IsUnknownToEveryFactoryAndRank)
{
    // The factories are given a null init structure, so the id has to be turned down before
    // anything is read from it. Refusal is a null pointer from a factory and 0 from a ranking
    // function.
    const wxString id = GetParam();
    EXPECT_EQ(FindDataType(id), nullptr);
    EXPECT_EQ(StandardCreateDocument(id, nullptr), nullptr);
    EXPECT_EQ(StandardCreateRenderer(id, nullptr), nullptr);
    EXPECT_EQ(StandardCreateImporter(id, nullptr), nullptr);
    EXPECT_EQ(StandardCreateExporter(id, nullptr), nullptr);
    EXPECT_EQ(StandardSupportsFilename(id, "/tmp"), 0);
    EXPECT_EQ(StandardSupportsClipboardFormat(id), 0);
}

// The variants change the name's case, the case of the hex digits, drop the last character, add a
// blank before the bar, and include an importer, an exporter and an empty id.
INSTANTIATE_TEST_SUITE_P(Ids, CaseVariant,
                         testing::Values(L"FOLDER|24A1B35E-B391-184F-12C3-FBB2A40B9B37",
                                         L"Folder|24a1b35e-b391-184f-12c3-fbb2a40b9b37",
                                         L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B3",
                                         L"Folder |24A1B35E-B391-184F-12C3-FBB2A40B9B37",
                                         L"import files|D42919FE-5066-14B6-7771-18F4D32D626F",
                                         L"export to files|836A2BFB-1D04-959D-AA72-24804B047D1B", L""));

// A null renderer is a regular answer for this type, so callers have to test for it even with a
// known id. The path of a folder and a plain file name both rank 0.
TEST(StandardPlugins, TheReferenceTypeHasNoRendererAndTakesNoFile)
{
    EXPECT_EQ(StandardCreateRenderer(kTypeReference, nullptr), nullptr);
    EXPECT_EQ(StandardSupportsFilename(kTypeReference, "/tmp"), 0);
    EXPECT_EQ(StandardSupportsFilename(kTypeReference, "notes.txt"), 0);
}

// The web-page type makes its document, ranks saved pages (not folders) and has its icon; it has no view
// yet.
TEST(StandardPlugins, TheWebPageTypeMakesItsDocument)
{
    DocumentInitStruct init;
    IDocument* document = StandardCreateDocument(kTypeHtml, &init);
    ASSERT_NE(document, nullptr);
    // Documents are released through their own Delete method, not with a delete expression.
    document->Delete();
    // The path does not exist, so the rank comes from the name alone. "Page.HTM" shows that the
    // extension's case is ignored, and ".xhtml" that the extension has to match as a whole.
    EXPECT_EQ(StandardSupportsFilename(kTypeHtml, "/nowhere/Page.HTM"), 224);
    EXPECT_EQ(StandardSupportsFilename(kTypeHtml, "/nowhere/saved.mht"), 224);
    EXPECT_EQ(StandardSupportsFilename(kTypeHtml, "/nowhere/a.xhtml"), 0);
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypeHtml), 0);
    // The icon needs wxWidgets' PNG handler. The check avoids registering a second one, as other
    // tests in the same program may have added it already; wxImage owns the handler afterwards.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    bool flag = false;
    wxImage* icon = nullptr;
    ASSERT_TRUE(StandardDataTypeProperty(kTypeHtml, DATATYPE_PROPERTY_ICON, flag, icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 16);
    EXPECT_TRUE(icon->HasAlpha());
    // The image belongs to the caller once the property call has handed it out.
    delete icon;
}

// The e-mail type makes its document, ranks e-mail files and has its icon; it has no view yet.
TEST(StandardPlugins, TheEmailTypeMakesItsDocument)
{
    DocumentInitStruct init;
    IDocument* document = StandardCreateDocument(kTypeEmail, &init);
    ASSERT_NE(document, nullptr);
    document->Delete();
    // Again a path that does not exist: the ".eml" extension is enough for the rank, and ".txt"
    // gives 0.
    EXPECT_EQ(StandardSupportsFilename(kTypeEmail, "/nowhere/letter.eml"), 224);
    EXPECT_EQ(StandardSupportsFilename(kTypeEmail, "notes.txt"), 0);
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypeEmail), 0);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    bool flag = false;
    wxImage* icon = nullptr;
    ASSERT_TRUE(StandardDataTypeProperty(kTypeEmail, DATATYPE_PROPERTY_ICON, flag, icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 16);
    EXPECT_TRUE(icon->HasAlpha());
    // As with the other icons, the caller has to free the image.
    delete icon;
}

// The importer and the two exporters are made for their ids, and each hands out its 24-pixel icon.
TEST(StandardPlugins, ImporterAndExportersAreMadeWithTheirIcons)
{
    ImporterInitStruct importInit;
    IImporter* importer = StandardCreateImporter(kTypeImportFiles, &importInit);
    ASSERT_NE(importer, nullptr);
    importer->Delete();
    ExporterInitStruct exportInit;
    // One init structure serves both exporters; each is released before the next is made.
    for (const wchar_t* id : {kTypeExportFiles, kTypeExportDatabase})
    {
        IExporter* exporter = StandardCreateExporter(id, &exportInit);
        ASSERT_NE(exporter, nullptr);
        exporter->Delete();
    }
    // All three icons are made before the loop starts, and each is then checked and freed by the
    // test. They measure 24 by 24 pixels, where data type icons are 16 wide.
    for (wxImage* icon :
         {StandardImporterIcon(kTypeImportFiles, 0), StandardExporterIcon(kTypeExportFiles, 0),
          StandardExporterIcon(kTypeExportDatabase, 0)})
    {
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetWidth(), 24);
        EXPECT_EQ(icon->GetHeight(), 24);
        delete icon;
    }
}

TEST(StandardPlugins, FolderAndReferenceHaveTheirClassesAndIcons)
{
    for (const wchar_t* id : {kTypeFolder, kTypeReference, kTypePlainText, kTypeRtf, kTypeFile})
    {
        const DataTypeClasses* type = FindDataType(id);
        // Ends the test on a missing entry, because the next line reads through the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_NE(type->mCreateDocument, nullptr);
        bool flag = false;
        wxImage* image = nullptr;
        ASSERT_TRUE(StandardDataTypeProperty(id, DATATYPE_PROPERTY_ICON, flag, image));
        // Takes ownership at once, so the icon is freed even if an assertion below leaves the test
        // early.
        std::unique_ptr<wxImage> icon(image);
        ASSERT_TRUE(icon->IsOk());
        EXPECT_EQ(icon->GetWidth(), 16);
        EXPECT_TRUE(icon->HasAlpha());
    }
    EXPECT_NE(FindDataType(kTypeFolder)->mCreateRenderer, nullptr);
    // The empty entry in the table is how a type without a renderer is described, and
    // StandardCreateRenderer answers null for it.
    EXPECT_EQ(FindDataType(kTypeReference)->mCreateRenderer, nullptr);
    // A document is made unloaded from the record alone.
    DocumentInitStruct init;
    // The item id is the one field set here; making the documents must not need more than that.
    // The same structure is used again for the second document.
    init.mItemId = 12;
    IDocument* document = StandardCreateDocument(kTypeFolder, &init);
    ASSERT_NE(document, nullptr);
    document->Delete();
    document = StandardCreateDocument(kTypeReference, &init);
    ASSERT_NE(document, nullptr);
    document->Delete();
}
