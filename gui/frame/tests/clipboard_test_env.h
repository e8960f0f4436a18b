// The fixture of the main window's clipboard, drop and new-item tests: the window on a database of its own
// in a temporary folder, with the modules beside the program loaded, and a small tree: A with a plain-text
// item "Target" and a rich-text item "Linking" whose internal link leads to "Target", and B.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_test_env.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "storix/db_backend.h"

namespace Korvel::Testing
{

inline const wchar_t* const kPlainTextType = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";
inline const wchar_t* const kRtfType = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
inline const wchar_t* const kReferenceType = L"Reference|29031D30-EF09-04A4-6371-868E9900DD92";
inline const wchar_t* const kFolderType = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";

// The internal link to an item as the rich-text document stores it.
inline std::string InternalLink(uint32_t itemId)
{
    return "kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:" + std::to_string(itemId) + "%7D";
}

inline std::string RtfLinkingTo(uint32_t itemId)
{
    return "{\\rtf1\\ansi{\\field{\\*\\fldinst{HYPERLINK \"" + InternalLink(itemId) +
           "\"}}{\\fldrslt{Target}}}\\par}";
}

class ClipboardFrameTest : public FrameOnDiskTest
{
protected:
    static void SetUpTestSuite()
    {
        UsePrivateFrameSettings();
        // The modules lie beside the program, which works in its own folder.
        ASSERT_EQ(chdir(KORVEL_BIN_DIR), 0);
    }

    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("first \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        mA = Add(gDb, 0, L"A");
        mTarget = MakeDocumentItem(mA, L"Target", kPlainTextType, "");
        mLinking = MakeDocumentItem(mA, L"Linking", kRtfType, RtfLinkingTo(mTarget));
        mB = Add(gDb, 0, L"B");
        Settle();
    }

    // An item of the data type made through its document, with the content set by its property.
    uint32_t MakeDocumentItem(uint32_t parent, const std::wstring& title, const wchar_t* type,
                              const std::string& rtf)
    {
        uint32_t id = 0;
        IDocument* document = CKvMainFrame::CreateDocumentFromNew(mFrame, parent, title, type, &id);
        EXPECT_NE(document, nullptr);
        if (!document)
            return id;
        EXPECT_EQ(document->Load().mResult, RESULT_OK);
        if (std::wstring(type) == kRtfType)
        {
            EXPECT_EQ(document->SetProperty("RTF", const_cast<char*>(rtf.c_str())).mResult, RESULT_OK);
        }
        else
        {
            wxString text = "plain";
            EXPECT_EQ(document->SetProperty("Text", &text).mResult, RESULT_OK);
        }
        EXPECT_FALSE(IsError(document->Save(false)));
        document->Delete();
        return id;
    }

    // The RTF the rich-text item holds, as its document exports it.
    std::string RtfOf(uint32_t itemId) { return ExportedContent(itemId, kRtfType); }

    // The content of the item, as the document of the data type exports it.
    std::string ExportedContent(uint32_t itemId, const wchar_t* type)
    {
        TempDir out;
        CPluginManager* manager = CPluginManager::Instance();
        DocumentInitStruct init;
        init.mApplication = mFrame;
        init.mItemId = itemId;
        IDocument* document = manager->CreateDocument(type, &init);
        if (!document)
            return std::string();
        std::string rtf;
        if (!IsError(document->Load()) && !IsError(document->Export(out.Path())))
        {
            if (DIR* dir = opendir(out.Path().c_str()))
            {
                while (dirent* entry = readdir(dir))
                {
                    const std::string name = entry->d_name;
                    if (name == "." || name == "..")
                        continue;
                    std::ifstream file(out.File(name), std::ios::binary);
                    std::ostringstream bytes;
                    bytes << file.rdbuf();
                    rtf = bytes.str();
                    std::remove(out.File(name).c_str());
                }
                closedir(dir);
            }
        }
        document->Delete();
        return rtf;
    }

    std::vector<Item> Children(uint32_t parent)
    {
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(parent, children, IItem::NORMAL).mResult, RESULT_OK);
        return children;
    }

    // The child with the title; a test failure and 0 when there is none.
    uint32_t ChildTitled(uint32_t parent, const std::wstring& title)
    {
        for (const Item& child : Children(parent))
        {
            if (child.KeyText_() == title)
                return child.ItemId_();
        }
        ADD_FAILURE() << "no child titled " << wxString(title);
        return 0;
    }

    size_t ItemCount()
    {
        std::vector<uint32_t> ids;
        EXPECT_EQ(gDb.GetAllItems(IItem::NORMAL, ids).mResult, RESULT_OK);
        return ids.size();
    }

    std::wstring mPath;
    uint32_t mA = 0;
    uint32_t mTarget = 0;
    uint32_t mLinking = 0;
    uint32_t mB = 0;
};

} // namespace Korvel::Testing
