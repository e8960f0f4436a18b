// The main tree's drop target without a tree: which kind of drop each offered format makes, the format
// chosen from a source's offer whatever its order, and what a prepared data object hands to the handler.
#include "item_drop_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/dataobj.h>

namespace Korvel
{
namespace
{

struct Received
{
    std::string kind;
    std::wstring value;
    // Starts as true so that a false in the log can only come from a handler's own check of the
    // target.
    bool targetValid = true;
};

// Turns each handler call into one log entry. The drop target owns the handler, but the log
// belongs to the fixture and has to outlive it.
class CRecordingHandler : public IItemDropHandler
{
public:
    explicit CRecordingHandler(std::vector<Received>& log) : mLog(log) {}
    void OnTreePane_FileDrop(const wxArrayString& files, const wxTreeItemId& target) override
    {
        // Only the first name is logged; an empty list gives an empty value instead of an access
        // past its end.
        mLog.push_back({"files", files.empty() ? std::wstring() : files[0].ToStdWstring(), target.IsOk()});
    }
    void OnTreePane_UrlDrop(const wxString& address, const wxTreeItemId& target) override
    {
        mLog.push_back({"url", address.ToStdWstring(), target.IsOk()});
    }
    void OnTreePane_RtfDrop(const std::string& rtf, const wxTreeItemId& target) override
    {
        mLog.push_back({"rtf", std::wstring(rtf.begin(), rtf.end()), target.IsOk()});
    }
    void OnTreePane_TextDrop(const wxString& text, const wxTreeItemId& target) override
    {
        mLog.push_back({"text", text.ToStdWstring(), target.IsOk()});
    }

private:
    std::vector<Received>& mLog;
};

class DropTargetTest : public ::testing::Test
{
protected:
    DropTargetTest() : mTarget(nullptr, std::make_unique<CRecordingHandler>(mLog)) {}

    // Plays the toolkit's part in a drop: it puts the bytes into the composite under the format,
    // then has the target deliver them. The composite must accept even zero bytes; whether the
    // drop went anywhere is the return value. The point (5, 5) leads to no item, as there is no
    // tree.
    bool Deliver(const char* format, const void* bytes, size_t size)
    {
        EXPECT_TRUE(mTarget.GetComposite()->SetData(wxDataFormat(format), size, bytes));
        return mTarget.DeliverReceived(5, 5);
    }

    // Declared before the target, whose handler keeps a reference to it: members are built in this
    // order and destroyed in reverse.
    std::vector<Received> mLog;
    CMainTreeDropTarget mTarget;
};

TEST_F(DropTargetTest, EachOfferedFormatMakesItsKindOfDrop)
{
    EXPECT_EQ(mTarget.KindOfFormat(wxDataFormat("text/x-moz-url")), DropKind::WebAddress);
    EXPECT_EQ(mTarget.KindOfFormat(wxDataFormat("text/uri-list")), DropKind::Files);
    EXPECT_EQ(mTarget.KindOfFormat(wxDataFormat("text/rtf")), DropKind::RichText);
    EXPECT_EQ(mTarget.KindOfFormat(wxDataFormat(wxDF_UNICODETEXT)), DropKind::Text);
    EXPECT_EQ(mTarget.KindOfFormat(wxDataFormat("image/png")), DropKind::None);
}

TEST_F(DropTargetTest, AChosenFormatIsTheOnlyOneTheDataObjectOffers)
{
    auto* composite = dynamic_cast<CChosenFormatComposite*>(mTarget.GetComposite());
    ASSERT_NE(composite, nullptr);
    const size_t all = composite->GetFormatCount(wxDataObject::Set);
    EXPECT_GE(all, 4u);
    // Choosing narrows the offer to a single format; ChooseAny must bring back the full count
    // taken above.
    composite->Choose(wxDataFormat("text/rtf"));
    EXPECT_EQ(composite->GetFormatCount(wxDataObject::Set), 1u);
    EXPECT_TRUE(composite->IsSupported(wxDataFormat("text/rtf"), wxDataObject::Set));
    EXPECT_FALSE(composite->IsSupported(wxDataFormat("text/uri-list"), wxDataObject::Set));
    composite->ChooseAny();
    EXPECT_EQ(composite->GetFormatCount(wxDataObject::Set), all);
}

TEST_F(DropTargetTest, PreparedDataGoesToItsHandlerAndAnAddressThatIsNoWebPageGoesInAsText)
{
    // The format carries UTF-16, two bytes to a unit, hence the doubled size. The page title after
    // the line feed must not reach the handler.
    const std::u16string web = u"http://example.org/\nExample";
    EXPECT_TRUE(Deliver("text/x-moz-url", web.data(), web.size() * 2));
    const std::u16string local = u"file:///etc/passwd";
    EXPECT_TRUE(Deliver("text/x-moz-url", local.data(), local.size() * 2));
    const std::string files = "file:///tmp/a%20b.txt\r\n";
    EXPECT_TRUE(Deliver("text/uri-list", files.data(), files.size()));
    // The null and the bytes behind it must be cut off, so the logged value ends at the closing
    // brace.
    const std::string rtf = std::string("{\\rtf1 x}") + '\0' + "junk";
    EXPECT_TRUE(Deliver("text/rtf", rtf.data(), rtf.size()));
    // Ends the test on a wrong count, since the lines below index the log.
    ASSERT_EQ(mLog.size(), 4u);
    EXPECT_EQ(mLog[0].kind, "url");
    EXPECT_EQ(mLog[0].value, L"http://example.org/");
    EXPECT_EQ(mLog[1].kind, "text");
    EXPECT_EQ(mLog[1].value, L"file:///etc/passwd");
    EXPECT_EQ(mLog[2].kind, "files");
    EXPECT_EQ(mLog[2].value, L"/tmp/a b.txt");
    EXPECT_EQ(mLog[3].kind, "rtf");
    EXPECT_EQ(mLog[3].value, L"{\\rtf1 x}");
    // Without a tree there is no item under the point.
    EXPECT_FALSE(mLog[0].targetValid);
}

TEST_F(DropTargetTest, WithoutWebPageItemsAWebAddressGoesInAsItsText)
{
    mTarget.SetWebPagesImportable(false);
    const std::u16string web = u"https://example.org/page\nA page";
    EXPECT_TRUE(Deliver("text/x-moz-url", web.data(), web.size() * 2));
    // An empty delivery must add nothing, so the log still holds the one entry from before.
    const std::u16string empty;
    EXPECT_FALSE(Deliver("text/x-moz-url", empty.data(), 0));
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_EQ(mLog[0].kind, "text");
    EXPECT_EQ(mLog[0].value, L"https://example.org/page");
}

TEST_F(DropTargetTest, AnEmptyDropGoesNowhere)
{
    const std::u16string empty;
    EXPECT_FALSE(Deliver("text/x-moz-url", empty.data(), 0));
    EXPECT_TRUE(mLog.empty());
}

} // namespace
} // namespace Korvel
