// The file previews' rules as logic: which previewer takes an extension (through the MIME type of the
// shared MIME database), the address of a copy and the picture page built from it, which must keep every
// character of a name out of the address's and the page's syntax.
#include <gtest/gtest.h>

#include "file_previewer_rules.h"

using namespace Korvel::FilePreview;

namespace
{

struct PreviewerCase
{
    const wchar_t* extension;
    const char* mimeType; // what the shared MIME database says; "" for none
    Previewer previewer;
};

class PreviewerChoice : public ::testing::TestWithParam<PreviewerCase>
{
};

TEST_P(PreviewerChoice, FollowsTheMimeTypeOfTheExtension)
{
    const PreviewerCase& c = GetParam();
    EXPECT_EQ(MimeTypeOfExtension(c.extension), c.mimeType);
    EXPECT_EQ(PreviewerFor(c.extension), c.previewer);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, PreviewerChoice,
    ::testing::Values(PreviewerCase{L"png", "image/png", Previewer::Browser},
                      PreviewerCase{L"jpg", "image/jpeg", Previewer::Browser},
                      PreviewerCase{L"jpeg", "image/jpeg", Previewer::Browser},
                      PreviewerCase{L"gif", "image/gif", Previewer::Browser},
                      PreviewerCase{L"svg", "image/svg+xml", Previewer::Browser},
                      PreviewerCase{L"html", "text/html", Previewer::Browser},
                      PreviewerCase{L"htm", "text/html", Previewer::Browser},
                      PreviewerCase{L"xhtml", "application/xhtml+xml", Previewer::Browser},
                      PreviewerCase{L"txt", "text/plain", Previewer::Browser},
                      // PDF pages are drawn by the program; other documents, archives and media stay
                      // with the actions page.
                      PreviewerCase{L"pdf", "application/pdf", Previewer::Pdf},
                      PreviewerCase{L"zip", "application/zip", Previewer::None},
                      PreviewerCase{L"mp3", "audio/mpeg", Previewer::None},
                      PreviewerCase{L"tif", "image/tiff", Previewer::None},
                      PreviewerCase{L"rtf", "application/rtf", Previewer::None},
                      // Office documents go to the office previewer.
                      PreviewerCase{L"doc", "application/msword", Previewer::Office},
                      PreviewerCase{L"docx",
                                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                    Previewer::Office},
                      PreviewerCase{L"xls", "application/vnd.ms-excel", Previewer::Office},
                      // Unknown, empty, and not lower-cased (the callers lower-case).
                      PreviewerCase{L"xyz", "", Previewer::None}, PreviewerCase{L"", "", Previewer::None}));

TEST(PreviewRules, OnlyTheBrowsersOwnTypesAreShownInPlace)
{
    for (const char* shown : {"text/html", "text/plain", "image/png", "image/jpeg", "image/svg+xml"})
        EXPECT_TRUE(BrowserShowsMimeType(shown)) << shown;
    for (const char* notShown : {"", "text/plain; charset=utf-8", "TEXT/HTML", "application/pdf", "video/mp4",
                                 "application/octet-stream", "text/x-csrc"})
        EXPECT_FALSE(BrowserShowsMimeType(notShown)) << notShown;
}

TEST(PreviewRules, TheOfficeCandidatesGoToTheOfficePreviewer)
{
    for (const wchar_t* ext : {L"doc", L"docx", L"odt", L"ppt", L"pptx", L"xls", L"xlsx", L"vsd"})
    {
        EXPECT_TRUE(IsOfficeDocumentExtension(ext));
        EXPECT_TRUE(OfficeCanPreview(ext));
    }
    for (const wchar_t* ext : {L"DOC", L"odp", L"pdf", L""})
    {
        EXPECT_FALSE(IsOfficeDocumentExtension(ext));
        EXPECT_FALSE(OfficeCanPreview(ext));
    }
}

TEST(PreviewRules, AFileAddressEncodesEverythingButPlainPathCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/a.png", "file:///tmp/a.png"},
        {"/tmp/x-1_2.~b.png", "file:///tmp/x-1_2.~b.png"},
        {"/tmp/holiday #1.png", "file:///tmp/holiday%20%231.png"},
        {"/tmp/say \"cheese\" 'now'.png", "file:///tmp/say%20%22cheese%22%20%27now%27.png"},
        {"/tmp/a<b>&c.png", "file:///tmp/a%3Cb%3E%26c.png"},
        {"/tmp/100%?.png", "file:///tmp/100%25%3F.png"},
        {"/tmp/Zo\xC3\xAB.png", "file:///tmp/Zo%C3%AB.png"},
        {"/tmp/back\\slash;x=1.png", "file:///tmp/back%5Cslash%3Bx%3D1.png"},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(FileUrl(path), url) << path;
}

TEST(PreviewRules, AttributeTextHasItsMarkupCharactersEscaped)
{
    EXPECT_EQ(HtmlAttributeEscaped("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    EXPECT_EQ(HtmlAttributeEscaped("plain %20 text"), "plain %20 text");
}

TEST(PreviewRules, ThePicturePageHoldsTheEscapedAddressInEveryPlaceholder)
{
    const std::string page = ImagePage("/tmp/x\" onerror=\"alert(1)\" #<b>.png");
    EXPECT_EQ(page.find("{IMG}"), std::string::npos);
    EXPECT_NE(page.find("src=\"file:///tmp/x%22%20onerror%3D%22alert%281%29%22%20%23%3Cb%3E.png\""),
              std::string::npos);
    EXPECT_EQ(page.find("onerror="), std::string::npos);
    // The page's own behaviour stays: fit on load and resize, toggle on a click.
    for (const char* part : {"onload=\"resize_me()\"", "onresize=\"resize_me()\"",
                             "onclick=\"doresize = !doresize; resize_me();\""})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

} // namespace
