// The main window's commands that bring items in on a real database: a new item of each data type that has
// a document class, the reference type's explanation, a new item from a template, import through the
// importer of files, and what other programs drop on the main tree, each kind of drop from a prepared
// data object.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/mstream.h>
#include <wx/textdlg.h>
#include <wx/zipstrm.h>

#include "clipboard_test_env.h"
#include "command_table.h"
#include "dialog_script.h"
#include "gui_pump.h"
#include "item_drop_target.h"
#include "loopback_server.h"
#include "msg_file_writer.h"
#include "plugin_manager.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// The comparisons with a data type's id take the whole string, the part before the bar included.
const wchar_t* const kHtmlType = L"HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341";

// Helpers for the tests of new, imported and dropped items. Commands go in by id, as the menu
// sends them, and drops go in through the tree's own drop target. The results are read back from
// gDb rather than from the window alone.
class NewItemsTest : public Testing::ClipboardFrameTest
{
protected:
    // The command id of the data type's New entry; -1 when the type is not announced.
    int NewItemCommand(const std::wstring& typeId)
    {
        // The menu ids follow the order of this list, so the third type answers to
        // FIRST_NEW_ITEM_ID + 2. The index must be looked up while the list is unchanged, as an id
        // means nothing without it.
        const auto& types = mFrame->GetPluginLists().mDataTypes;
        for (size_t i = 0; i < types.size(); ++i)
        {
            if (types[i].mTypeId == typeId)
                return FIRST_NEW_ITEM_ID + static_cast<int>(i);
        }
        // Callers compare the result with FIRST_NEW_ITEM_ID to tell a missing type from a real
        // command.
        return -1;
    }

    // Answers the title prompt with the title; the prompt's text goes into prompt when given.
    static DialogScript::Answer Title(const wxString& title, int answer = wxID_OK, wxString* prompt = nullptr)
    {
        // The title and answer are captured by value because the answer runs later, when the
        // dialog opens. Only the pointer to the prompt is kept, so the string behind it must
        // outlive the script.
        return [title, answer, prompt](wxDialog& dialog)
        {
            if (prompt)
            {
                // The texts of the direct children are joined in their order with nothing between
                // them, so a prompt split over several static texts still reads as one string. The
                // string is added to, not cleared first.
                for (wxWindow* child : dialog.GetChildren())
                {
                    if (auto* text = dynamic_cast<wxStaticText*>(child))
                        *prompt += text->GetLabel();
                }
            }
            // The cast is unchecked, so this answer may be scripted only for a wxTextEntryDialog.
            static_cast<wxTextEntryDialog&>(dialog).SetValue(title);
            return answer;
        };
    }

    // The mask chooses what is read: the tests take title and data type with 0x2 | 0x8, the type
    // alone with 0x8 and the template flag with 0x200. A failed read marks the test as failed but
    // still returns the item, so the checks after it go on.
    Item Read(uint32_t id, int32_t mask)
    {
        Item item;
        EXPECT_EQ(gDb.ReadItem(id, item, mask).mResult, RESULT_OK);
        return item;
    }

    // Null when the tree has no drop target or one of another class; Drop() turns that into a
    // failed test instead of a crash.
    CMainTreeDropTarget* DropTarget()
    {
        return dynamic_cast<CMainTreeDropTarget*>(Tree()->GetDropTarget());
    }

    // The drop point on no item of the tree.
    wxPoint Nowhere()
    {
        // The middle of the window, two pixels above its lower edge. This misses every row only
        // while the tree is short enough to leave its bottom empty, which the few items of these
        // tests rely on.
        const wxSize size = Tree()->GetClientSize();
        return wxPoint(size.GetWidth() / 2, size.GetHeight() - 2);
    }

    // The drop point on the item's row.
    wxPoint On(uint32_t itemId)
    {
        // The centre of the row: a rectangle at x 10 with width 40 gives x 30. The item must be
        // visible, since GetBoundingRect() fails for one that is scrolled away or lies in a
        // collapsed branch.
        wxRect rect;
        EXPECT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(itemId), rect));
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }

    // Makes the drop target's data object hold the bytes as a source would have delivered them, then drops.
    bool Drop(const wxString& format, const void* bytes, size_t size, const wxPoint& at)
    {
        // No real drag takes place. The composite data object is filled by hand and the target is
        // then told that its data has arrived, so the code after a drop runs as usual and its
        // result is returned.
        CMainTreeDropTarget* target = DropTarget();
        EXPECT_NE(target, nullptr);
        if (!target)
            return false;
        // This must come before DeliverReceived(), which works on what the data object holds at
        // that moment. The size is in bytes, also for UTF-16 text.
        EXPECT_TRUE(target->GetComposite()->SetData(wxDataFormat(format), size, bytes));
        return target->DeliverReceived(at.x, at.y);
    }
};

// One data type to create: the title to type, in UTF-8, and whether the prompt is expected to
// offer the dash as a default title.
struct NewItemCase
{
    const wchar_t* type;
    const char* title;
    bool dashHint;
};

// Runs the same creation test for each NewItemCase, with the helpers of NewItemsTest.
class NewItemTest : public NewItemsTest, public ::testing::WithParamInterface<NewItemCase>
{
};

TEST_P(NewItemTest, TheTitleTypedBecomesANewLastChildOfItsTypeAndIsSelected)
{
    const NewItemCase& c = GetParam();
    const int command = NewItemCommand(c.type);
    // Stops here for a type that is not announced, before -1 could be sent as a command.
    ASSERT_GE(command, FIRST_NEW_ITEM_ID) << wxString(c.type);
    const wxString title = wxString::FromUTF8(c.title);
    Select({mA});
    DialogScript script;
    wxString prompt;
    // The answer has to be scripted before the command is sent, because the prompt is modal and
    // Command() does not return until it is closed.
    script.Dialog<wxTextEntryDialog>(Title(title, wxID_OK, &prompt), "New item");
    Command(command);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(prompt.StartsWith("Enter a title for the new item.")) << prompt;
    // Compared as two booleans, so a hint shown for a type that should not have one fails as well
    // as a missing hint.
    EXPECT_EQ(prompt.Contains("Hint: use a dash (\"-\") to have the title initialized to a default value."),
              c.dashHint)
        << prompt;
    const std::vector<Item> children = Children(mA);
    // The item mA starts with two children, so three means that exactly one was added, and the
    // last of them is taken as the new one.
    ASSERT_EQ(children.size(), 3u);
    const Item added = Read(children.back().ItemId_(), 0x2 | 0x8);
    EXPECT_EQ(added.KeyText_(), title.ToStdWstring());
    EXPECT_EQ(added.DataType_(), c.type);
    wxArrayTreeItemIds selections;
    // Exactly one selected item shows that the selection moved from mA to the new item and was not
    // merely extended.
    ASSERT_EQ(Tree()->GetSelections(selections), 1u);
    EXPECT_EQ(Tree()->GetNodeItemId(selections[0]), added.ItemId_());
}

// The folder's title has a two-byte and a four-byte UTF-8 character, the latter needing a
// surrogate pair in UTF-16. The rich text case types a dash where no hint is given and expects it
// kept as the title. Only the file type expects the hint.
INSTANTIATE_TEST_SUITE_P(
    DataTypes, NewItemTest,
    ::testing::Values(NewItemCase{Testing::kFolderType, "Folder \xc3\xa4 \xf0\x9f\x98\x80", false},
                      NewItemCase{Testing::kPlainTextType, "Notes", false},
                      NewItemCase{Testing::kRtfType, "-", false},
                      NewItemCase{L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30", "A file", true}));

TEST_F(NewItemsTest, AnEmptyOrCancelledTitleCreatesNothing)
{
    Select({mA});
    // Both rounds leave the title empty: first confirmed with OK, then cancelled. Each has its own
    // script, so each must get its own prompt.
    for (int answer : {wxID_OK, wxID_CANCEL})
    {
        DialogScript script;
        script.Dialog<wxTextEntryDialog>(Title("", answer), "New item");
        Command(NewItemCommand(Testing::kPlainTextType));
    }
    EXPECT_EQ(Children(mA).size(), 2u);
}

TEST_F(NewItemsTest, TheReferenceTypeExplainsTheTwoWaysAndCreatesNothing)
{
    Select({mA});
    // Counted over the whole database, so that an item created in a wrong place would be noticed
    // too.
    const size_t before = ItemCount();
    DialogScript script;
    script.MessageBox(wxID_OK, "Create reference");
    Command(NewItemCommand(Testing::kReferenceType));
    ASSERT_EQ(script.Shown().size(), 1u);
    const wxString& text = script.Shown()[0].message;
    EXPECT_TRUE(text.StartsWith("To create a reference, please do one of the following:\n\n- ")) << text;
    EXPECT_TRUE(text.Contains("'Paste as reference'")) << text;
    EXPECT_EQ(ItemCount(), before);
}

TEST_F(NewItemsTest, ATemplateIsCopiedUnderTheSelectedItemWithTheTitleTyped)
{
    Item flag;
    // Only the id, the parent and the flag are filled in, and the mask 0x80 limits the write. The
    // title is left out and stays as it was: the prompt below still offers "Linking".
    flag.ItemId_() = mLinking;
    flag.ParentId_() = mA;
    flag.IsTemplate_() = true;
    uint32_t revision = 0;
    ASSERT_EQ(gDb.WriteItem(flag, 0x80, false, revision).mResult, RESULT_OK);
    // The flag went straight into the database, past the window, so the menu has to be rebuilt
    // before FIRST_TEMPLATE_ID leads to this template.
    mFrame->UpdateTemplateMenu();
    Settle();
    Select({mB});
    {
        DialogScript script;
        script.Dialog<wxTextEntryDialog>(
            [](wxTextEntryDialog& dialog)
            {
                // The prompt starts with the template's own title, which is replaced here so that
                // the copy can be told from its source.
                EXPECT_EQ(dialog.GetValue(), "Linking");
                dialog.SetValue("From the template");
                return wxID_OK;
            },
            "New item from template: ");
        Command(FIRST_TEMPLATE_ID);
    }
    const uint32_t copy = ChildTitled(mB, L"From the template");
    ASSERT_NE(copy, 0u);
    // The copy must be an ordinary item; if it kept the flag, it would turn up as one more
    // template.
    EXPECT_FALSE(Read(copy, 0x200).IsTemplate_());
    // The link inside the rich text still leads to the same target, so the content was copied
    // along with the title.
    EXPECT_NE(RtfOf(copy).find(Testing::InternalLink(mTarget)), std::string::npos);
    wxArrayTreeItemIds selections;
    ASSERT_EQ(Tree()->GetSelections(selections), 1u);
    EXPECT_EQ(Tree()->GetNodeItemId(selections[0]), copy);

    // An index with no template is reported.
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(FIRST_TEMPLATE_ID + 5);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.Contains("Unknown template index"));
}

TEST_F(NewItemsTest, FromTemplateWithTwoSelectedItemsDoesNothing)
{
    Select({mA, mB});
    const size_t before = ItemCount();
    // Two selected items give no single parent for the copy, and the command ends without a
    // message or a new item.
    Command(FIRST_TEMPLATE_ID);
    EXPECT_EQ(ItemCount(), before);
}

// Finds out whether the importer can really be made by making one and throwing it away. Tests use
// this to choose which of two outcomes to expect.
bool ImporterOfFilesAvailable(IApplication* application)
{
    ImporterInitStruct init;
    init.mApplication = application;
    IImporter* importer =
        CPluginManager::Instance()->CreateImporter(L"Import files|D42919FE-5066-14B6-7771-18F4D32D626F", &init);
    if (!importer)
        return false;
    // The object comes from a plug-in module, so it is released through its own Delete() and not
    // with the delete operator.
    importer->Delete();
    return true;
}

TEST_F(NewItemsTest, DroppedFilesGoThroughTheImporterOfFilesUnderTheItemDroppedOn)
{
    std::ofstream(mDir.File("dropped note.txt")) << "dropped text";
    // A list of URIs ends its lines with CR LF. The space in the file name is left unescaped here,
    // while the test of the Outlook file writes it as %20, so both spellings are covered.
    const std::string list = "file://" + mDir.File("dropped note.txt") + "\r\n";
    if (!ImporterOfFilesAvailable(mFrame))
    {
        // Without the importer the user learns that the files could not come in.
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        EXPECT_TRUE(Drop("text/uri-list", list.data(), list.size(), On(mB)));
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message,
                  "Import failed. The importer of files could not be created.");
        EXPECT_TRUE(Children(mB).empty());
        return;
    }
    EXPECT_TRUE(Drop("text/uri-list", list.data(), list.size(), On(mB)));
    // The import may finish only after Drop() has returned, so events are handled until the child
    // appears.
    Testing::PumpUntil([this] { return !Children(mB).empty(); });
    ASSERT_EQ(Children(mB).size(), 1u);
    // Nothing for the report: the status bar says that the drop went in.
    EXPECT_EQ(mFrame->GetStatusBar()->GetStatusText(0), "Imported 1 item.");
}

// An Outlook file dropped on the tree becomes an e-mail item with its attachment as a child and its words
// found (the test program has ferrix beside it, as the program has).
TEST_F(NewItemsTest, ADroppedOutlookFileBecomesAnEmailItem)
{
    ASSERT_TRUE(ImporterOfFilesAvailable(mFrame));
    const std::string path = mDir.File("dropped budget.msg");
    ASSERT_TRUE(
        Testing::WriteMsgFile(path, Testing::MsgFile{"Budget review",
                                                     "Numbers for the wombat project",
                                                     "Ann Sender",
                                                     "",
                                                     {{"minutes.txt", "text/plain", "zebrafish agenda"}}}));
    std::string list = "file://";
    // Only spaces are escaped, so "dropped budget.msg" ends up as "dropped%20budget.msg". Other
    // special characters in the path would go in as they are.
    for (const char c : path)
        list += c == ' ' ? std::string("%20") : std::string(1, c);
    list += "\r\n";
    EXPECT_TRUE(Drop("text/uri-list", list.data(), list.size(), On(mB)));
    Testing::PumpUntil([this] { return !Children(mB).empty(); });
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    const Item item = Read(children[0].ItemId_(), 0x2 | 0x8);
    EXPECT_EQ(item.DataType_(), L"Email message|F85E241C-467B-11E1-9F74-09A14824019B");
    EXPECT_EQ(item.KeyText_(), L"Budget review");
    EXPECT_EQ(Children(item.ItemId_()).size(), 1u);
    std::vector<uint32_t> ids;
    // The word stands only in the message's body. The result must be the e-mail item alone, not
    // its attachment, which has its own words.
    ASSERT_EQ(gDb.Search(L"wombat", ids, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{item.ItemId_()});
}

TEST_F(NewItemsTest, FilesDroppedOnNoItemWithTwoSelectedAskForOneParent)
{
    Select({mA, mB});
    const size_t before = ItemCount();
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    wxArrayString files;
    files.push_back(mDir.File("x.txt"));
    // With 0 the files count as an ordinary import, which needs one parent when no tree item is
    // given. The file x.txt is never created, as the refusal does not depend on it.
    mFrame->ImportFiles(files, 0, wxTreeItemId());
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("Please select exactly one item in the tree"));
    EXPECT_EQ(ItemCount(), before);
}

TEST_F(NewItemsTest, FilesOfTheMonitoredFolderGoUnderTheRootWithTwoSelectedAndAreRenamed)
{
    Select({mA, mB});
    std::ofstream(mDir.File("watched.txt")) << "watched";
    wxArrayString files;
    files.push_back(mDir.File("watched.txt"));
    const size_t rootChildren = Children(0).size();
    if (!ImporterOfFilesAvailable(mFrame))
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        mFrame->ImportFiles(files, 1, wxTreeItemId());
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Import failed. The importer of files could not be created.");
        EXPECT_EQ(Children(0).size(), rootChildren);
        std::remove(mDir.File("watched.txt").c_str());
        return;
    }
    // With 1 the files are treated as those of the monitored folder: the two selected items are
    // ignored and the new item goes under the root, where the same call with 0 would ask for one
    // parent.
    mFrame->ImportFiles(files, 1, wxTreeItemId());
    EXPECT_EQ(Children(0).size(), rootChildren + 1);
    // The monitored folder opens no window, it only says so in the status bar.
    EXPECT_EQ(mFrame->GetStatusBar()->GetStatusText(0), "Imported 1 item.");
    EXPECT_TRUE(Children(mA).size() == 2u && Children(mB).empty());
    // Renamed, so that the folder does not offer it again.
    EXPECT_FALSE(std::ifstream(mDir.File("watched.txt")).good());
    EXPECT_TRUE(std::ifstream(mDir.File("watched.txt.done")).good());
    std::remove(mDir.File("watched.txt.done").c_str());
}

TEST_F(NewItemsTest, TheExportCommandWithoutItsExporterIsReported)
{
    const auto& exporters = mFrame->GetPluginLists().mExporters;
    ASSERT_FALSE(exporters.empty());
    std::vector<uint32_t> roots{mA};
    ExporterInitStruct init;
    init.mApplication = mFrame;
    init.mItemIds = &roots;
    // An exporter can be announced in the list and still fail to be created, so only an attempt
    // tells. The list of roots is passed by address and has to live as long as the exporter.
    if (IExporter* exporter = CPluginManager::Instance()->CreateExporter(exporters[0].mTypeId, &init))
    {
        exporter->Delete();
        GTEST_SKIP() << "the exporter is in this build; its own tests show the export";
    }
    Select({mA, mTarget});
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    // The first export id belongs to index 0 of the list, the same exporter that was tried above.
    Command(FIRST_EXPORT_ID);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.Contains("Could not create exporter"));
}

TEST_F(NewItemsTest, TheImportCommandAsksTheImporterOrReportsItsAbsence)
{
    const auto& importers = mFrame->GetPluginLists().mImporters;
    ASSERT_FALSE(importers.empty());
    Select({mB});
    if (ImporterOfFilesAvailable(mFrame))
    {
        // Without a list the importer asks what to import; cancelled, nothing comes in and nothing fails.
        const size_t before = ItemCount();
        DialogScript script;
        // Any dialog will do here, as neither its class nor its title is fixed; the answer closes
        // it as the user's Cancel would.
        script.Dialog<wxDialog>(wxID_CANCEL);
        Command(FIRST_IMPORT_ID);
        EXPECT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(ItemCount(), before);
        return;
    }
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(FIRST_IMPORT_ID);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.Contains("Could not create importer"));
}

TEST_F(NewItemsTest, DroppedTextBecomesAPlainTextItemUnderTheSelectedItem)
{
    Select({mB});
    // The text has characters of two and four bytes, and its size is passed in bytes without a
    // closing zero.
    const std::string text = "dropped \xc3\xa4 \xf0\x9f\x98\x80";
    EXPECT_TRUE(Drop("UTF8_STRING", text.data(), text.size(), Nowhere()));
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    const Item item = Read(children[0].ItemId_(), 0x2 | 0x8);
    EXPECT_EQ(item.DataType_(), Testing::kPlainTextType);
    // The title is made from the time of the drop, not from the text, so only its start can be
    // checked.
    EXPECT_TRUE(wxString(item.KeyText_()).StartsWith("Dropped at ")) << wxString(item.KeyText_());
}

TEST_F(NewItemsTest, DroppedRichTextBecomesARichTextItemUnderTheItemDroppedOn)
{
    // A different item is selected on purpose: the row under the pointer must win over the
    // selection.
    Select({mA});
    // The closing zero is part of the data and is counted in its size, so the drop has to cope
    // with a terminated text.
    const std::string rtf = Testing::RtfLinkingTo(mB) + std::string(1, '\0');
    EXPECT_TRUE(Drop("text/rtf", rtf.data(), rtf.size(), On(mB)));
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Read(children[0].ItemId_(), 0x8).DataType_(), Testing::kRtfType);
    EXPECT_NE(RtfOf(children[0].ItemId_()).find(Testing::InternalLink(mB)), std::string::npos);
}

// A data type is offered for new items, in the menu and on the toolbar, exactly when a module makes its
// document: an item of a type without one could be neither shown nor filled.
TEST_F(NewItemsTest, OnlyDataTypesWithADocumentAreOffered)
{
    const PluginRegistry announced = CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE);
    ASSERT_FALSE(announced.empty());
    for (const auto& [info, library] : announced)
    {
        // A type without a command gives -1 and so counts as not offered. The comparison below
        // then checks both directions: usable types are offered and the others are not.
        const bool offered = NewItemCommand(info.mTypeId.ToStdWstring()) >= FIRST_NEW_ITEM_ID;
        EXPECT_EQ(offered, DataTypeHasDocument(info.mTypeId) && DataTypeHasView(info.mTypeId)) << info.mTypeId;
    }
    // E-mail messages have their view: a new one asks for the message file to import.
    EXPECT_GE(NewItemCommand(L"Email message|F85E241C-467B-11E1-9F74-09A14824019B"), FIRST_NEW_ITEM_ID);
    const auto& types = mFrame->GetPluginLists().mDataTypes;
    for (size_t i = 0; i < types.size(); ++i)
    {
        const int id = FIRST_NEW_ITEM_ID + static_cast<int>(i);
        wxMenuItem* entry = mFrame->GetItemsMenu()->FindItem(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->GetItemLabelText(), "New: " + wxString(types[i].mDisplayName));
    }
    // The id just past the last type must have no entry, which shows that the menu holds no more
    // types than the list.
    EXPECT_EQ(mFrame->GetItemsMenu()->FindItem(FIRST_NEW_ITEM_ID + static_cast<int>(types.size())), nullptr);
    // The templates begin right after the new-item entries, so their start equals the number of
    // types.
    EXPECT_EQ(mFrame->GetTemplatesStart(), static_cast<int>(types.size()));
}

// A stored web page: the 410-byte header with its title and address, then the archive of the page folder.
std::string StoredWebPage(const std::string& title, const std::string& address, const std::string& page)
{
    std::string blob;
    // Writes the number in four bytes, lowest first: 410 is 0x19A and becomes 9A 01 00 00.
    const auto put32 = [&blob](uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            blob += static_cast<char>((value >> shift) & 0xFF);
    };
    blob += '\x01';
    blob += '\x00';
    put32(410);
    // The length counts bytes, not characters, and stands before the text, which has no closing
    // zero.
    put32(static_cast<uint32_t>(title.size()));
    blob += title;
    put32(static_cast<uint32_t>(address.size()));
    blob += address;
    blob.resize(410, '\xAD');
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        zip.PutNextEntry("index.html");
        zip.Write(page.data(), page.size());
        // Closing writes the archive's directory at its end. Without it the bytes copied below
        // would not form a readable zip.
        zip.Close();
    }
    std::string archive(memory.GetLength(), '\0');
    memory.CopyTo(archive.data(), archive.size());
    return blob + archive;
}

TEST_F(NewItemsTest, WebPageItemsAreReindexedByRebuildSearchIndex)
{
    if (!DataTypeHasDocument(kHtmlType))
        GTEST_SKIP() << "the module makes no web-page document in this build";
    Item page;
    page.ParentId_() = mB;
    page.KeyText_() = L"Saved page";
    page.DataType_() = kHtmlType;
    // The item is added first because this gives it the id that the write of its data and the
    // search both need.
    ASSERT_EQ(gDb.AddItem(page).mResult, RESULT_OK);
    const std::string blob =
        StoredWebPage("Saved page", "https://example.org/", "<html><body><p>quokka sanctuary</p></body></html>");
    page.Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()), static_cast<int32_t>(blob.size()));
    uint32_t revision = 0;
    // Writing the data straight to the database leaves its words out of the search index, which
    // the check before the command confirms. Otherwise the later find would prove nothing about
    // reindexing.
    ASSERT_EQ(gDb.WriteItem(page, 0x10, false, revision).mResult, RESULT_OK);
    const auto found = [&]
    {
        std::vector<uint32_t> ids;
        EXPECT_EQ(gDb.Search(L"quokka", ids, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
        return std::find(ids.begin(), ids.end(), page.ItemId_()) != ids.end();
    };
    ASSERT_FALSE(found());
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Reindex");
        Command(ID_REINDEX);
    }
    EXPECT_TRUE(found());
    // The page itself is as it was.
    Item stored;
    ASSERT_EQ(gDb.ReadItem(page.ItemId_(), stored, 0x40).mResult, RESULT_OK);
    // Built with an explicit length, since the stored bytes contain zeros and a plain C string
    // would end at the second byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.Data_().GetData()),
                          static_cast<size_t>(stored.Data_().GetLength())),
              blob);
}

// A web address dropped from a browser is fetched into a web-page item under the item dropped on, which
// holds the page and is found by its words.
TEST_F(NewItemsTest, ADroppedWebAddressBecomesAWebPageItemHoldingThePage)
{
    // The page comes from a server on this machine, so the test needs no outside network.
    Testing::LoopbackHttpServer server;
    server.Set("/notes/page.html",
               "<html><head><title>Wombat burrows</title></head><body><p>quokka sanctuary</p></body></html>");
    Select({mB});
    const std::string address = server.Url("/notes/page.html");
    // Each byte becomes one UTF-16 unit, which is right only because the address is plain ASCII.
    // The second line is the link's title; the item is expected to take the page's own title
    // instead.
    std::u16string moz(address.begin(), address.end());
    moz += u"\nA page";
    DialogScript script;
    EXPECT_TRUE(Drop("text/x-moz-url", moz.data(), moz.size() * 2, Nowhere()));
    // No answer was scripted, and an empty list shows that the fetch asked and reported nothing.
    EXPECT_TRUE(script.Shown().empty());
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    const Item item = Read(children[0].ItemId_(), 0x2 | 0x8);
    EXPECT_EQ(item.DataType_(), kHtmlType);
    EXPECT_EQ(item.KeyText_(), L"Wombat burrows");
    std::vector<uint32_t> ids;
    ASSERT_EQ(gDb.Search(L"quokka", ids, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{item.ItemId_()});
    EXPECT_EQ(server.Targets().front(), "/notes/page.html");
}

TEST_F(NewItemsTest, AnAddressThatIsNotAWebPageIsDroppedAsItsText)
{
    Select({mB});
    // The address has the file scheme, so nothing is fetched and the drop ends as a plain text
    // item.
    const std::u16string moz = u"file:///etc/passwd\nsecrets";
    EXPECT_TRUE(Drop("text/x-moz-url", moz.data(), moz.size() * 2, Nowhere()));
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Read(children[0].ItemId_(), 0x8).DataType_(), Testing::kPlainTextType);
}

TEST_F(NewItemsTest, FilesDroppedWithNoDatabaseOpenOpenOneAndBeepForTwo)
{
    ASSERT_TRUE(mFrame->CloseDatabase());
    wxArrayString two;
    two.push_back(wxString(mPath));
    two.push_back(wxString(mPath));
    // Two paths are ambiguous when no database is open, even though both name the same one, so
    // nothing is opened. A single path is then opened as the database.
    mFrame->OnTreePane_FileDrop(two, wxTreeItemId());
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    wxArrayString one;
    one.push_back(wxString(mPath));
    mFrame->OnTreePane_FileDrop(one, wxTreeItemId());
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(gDb.GetDbPath(), mPath);
}

} // namespace
} // namespace Korvel
