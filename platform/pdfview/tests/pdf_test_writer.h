// Writes small PDF files for the tests and benchmarks: A4 pages, each with its own line of text, drawn
// through cairo's PDF surface (its fonts carry their text, so a reader gets the words back).
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>
#include <string>

namespace Korvel::PdfTest
{

// The text put on a page (0-based): "Page N of the test document" unless the caller says otherwise.
inline std::string DefaultPageText(int page)
{
    return "Page " + std::to_string(page + 1) + " of the test document";
}

// Writes pages A4 pages to the path; false when cairo could not write the file.
inline bool WritePdf(const std::string& path, int pages,
                     const std::function<std::string(int)>& textOf = DefaultPageText)
{
    const double width = 595.0, height = 842.0;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    for (int page = 0; page < pages; ++page)
    {
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 28);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 60, 120);
        cairo_show_text(cr, textOf(page).c_str());
        // A dark band near the top, so that a drawn page can be told from a blank one by its pixels.
        cairo_rectangle(cr, 60, 160, 475, 40);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace Korvel::PdfTest
