/*
 * Opens a PDF through Poppler and turns single pages into sizes, pixels drawn by Cairo, or text.
 * Open closes the previous document, then makes one empty slot per page; the other methods get
 * their page through Impl::Page, which checks the index and fills the slot on first use. Const
 * methods can therefore still add to that shared store. Page objects and document are kept until
 * Close, the next Open or destruction.
 */
#include "pdf_document.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

namespace Korvel::Pdf
{

namespace
{

// The largest page drawn, in pixels a side: a page of absurd proportions must not ask for gigabytes.
constexpr int kMaxSide = 16384;

} // namespace

struct CPdfDocument::Impl
{
    PopplerDocument* document = nullptr;
    std::vector<PopplerPage*> pages;  // made when first asked for

    // The returned pointer is borrowed: the slot owns the reference, and Release drops it. Null
    // stands for a closed document, an index out of range or a page Poppler cannot give, so
    // callers need only this one check.
    PopplerPage* Page(int index)
    {
        if (!document || index < 0 || index >= static_cast<int>(pages.size()))
            return nullptr;
        if (!pages[index])
            pages[index] = poppler_document_get_page(document, index);
        return pages[index];
    }

    // Slots of pages never asked for are still null and are skipped. Clearing the list and the
    // pointer makes a second call harmless, as when Close is followed by the destructor.
    void Release()
    {
        for (PopplerPage* page : pages)
            if (page)
                g_object_unref(page);
        pages.clear();
        if (document)
            g_object_unref(document);
        document = nullptr;
    }
};

CPdfDocument::CPdfDocument() : mImpl(std::make_unique<Impl>()) {}

// Impl holds raw GLib references and has no destructor of its own, so they must be given back
// here.
CPdfDocument::~CPdfDocument()
{
    mImpl->Release();
}

bool CPdfDocument::Open(const std::string& path, std::string& error)
{
    Close();
    GError* gerror = nullptr;
    // Poppler wants a URI, not a path. The conversion fails for a relative path, so callers must
    // pass an absolute one.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &gerror);
    if (!uri)
    {
        error = gerror ? gerror->message : "The file's name cannot be read.";
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    mImpl->document = poppler_document_new_from_file(uri, nullptr, &gerror);
    g_free(uri);
    if (!mImpl->document)
    {
        error = gerror ? gerror->message : "The file cannot be read as a PDF document.";
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    const int count = poppler_document_get_n_pages(mImpl->document);
    mImpl->pages.assign(count > 0 ? count : 0, nullptr);
    return true;
}

void CPdfDocument::Close()
{
    mImpl->Release();
}

bool CPdfDocument::IsOpen() const
{
    return mImpl->document != nullptr;
}

int CPdfDocument::PageCount() const
{
    return static_cast<int>(mImpl->pages.size());
}

PageSize CPdfDocument::SizeOfPage(int page) const
{
    PageSize size;
    if (PopplerPage* p = mImpl->Page(page))
        poppler_page_get_size(p, &size.width, &size.height);
    return size;
}

PagePixels CPdfDocument::Draw(int page, int widthPx) const
{
    PagePixels out;
    PopplerPage* p = mImpl->Page(page);
    if (!p || widthPx < 1)
        return out;
    double width = 0, height = 0;
    poppler_page_get_size(p, &width, &height);
    if (width <= 0 || height <= 0)
        return out;
    const double scale = widthPx / width;
    const double heightPx = height * scale;
    // Tested while the height is still a double, since an extreme ratio could exceed what an int
    // holds. A page of 595 by 842 points at 800 pixels gives 1132.1, drawn as 1132 rows.
    if (widthPx > kMaxSide || heightPx > kMaxSide || heightPx < 1)
        return out;
    out.width = widthPx;
    out.height = static_cast<int>(heightPx + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        // Cairo returns an error surface, not null, and that too must be destroyed. A fresh result
        // is returned because out already carries a width and height but no pixels.
        cairo_surface_destroy(surface);
        return PagePixels();
    }
    cairo_t* cr = cairo_create(surface);
    // A new surface is transparent, so white goes down first, before the scale that maps points to
    // pixels.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // Drawn on white, every pixel is opaque, so the premultiplied colours are the colours.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so they are copied one by one into the tightly packed result.
    const int stride = cairo_image_surface_get_stride(surface);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::copy(row, row + out.width, out.pixels.begin() + static_cast<size_t>(y) * out.width);
    }
    cairo_surface_destroy(surface);
    return out;
}

std::string CPdfDocument::TextOfPage(int page) const
{
    PopplerPage* p = mImpl->Page(page);
    if (!p)
        return std::string();
    gchar* text = poppler_page_get_text(p);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

} // namespace Korvel::Pdf
