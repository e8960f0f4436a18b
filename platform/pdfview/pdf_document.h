// A PDF file opened for showing: its pages' sizes, each page drawn into a plain pixel buffer at a chosen
// width, and each page's text. Poppler reads the file; nothing here knows the toolkit, so the preview's
// window and the tests share one reader.
//
// States: closed (after construction or a failed Open) and open. Open replaces whatever was open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Pdf
{

struct PageSize
{
    double width = 0;  // in points
    double height = 0;
};

// One drawn page: 0xAARRGGBB pixels (opaque; the page is drawn on white), row after row.
struct PagePixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class CPdfDocument
{
public:
    CPdfDocument();
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    // Opens the file at the path (UTF-8). False with the reader's reason in error when the file cannot be
    // read, is no PDF or is protected by a password; the document is then closed.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const;

    int PageCount() const;
    // The page's size in points; zero for a page that does not exist.
    PageSize SizeOfPage(int page) const;
    // The page drawn widthPx pixels wide, its height in proportion; empty for a page that does not exist
    // or a width below 1.
    PagePixels Draw(int page, int widthPx) const;
    // The page's text in reading order, UTF-8; empty for a page that does not exist.
    std::string TextOfPage(int page) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Korvel::Pdf
