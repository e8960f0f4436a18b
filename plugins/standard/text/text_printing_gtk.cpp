// Printing into a PDF file without a dialog on GTK. The toolkit's printer goes through GTK's print
// operation, which without its dialog prints only to real printers; GTK's export action writes the pages
// into a PDF file instead. This drives a printout through that action the way the toolkit's printer does:
// GTK asks for the document at its start and for each page, and the toolkit's printer DC draws on the
// print context that GTK hands over. The few GTK and GLib functions are declared here, as their
// development headers are not part of the build.
#include "text_printing.h"

#include <memory>

#include <wx/cmndata.h>
#include <wx/dcprint.h>
#include <wx/filename.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include "logger.h"

extern "C"
{
    GtkPrintOperation* gtk_print_operation_new();
    void gtk_print_operation_set_export_filename(GtkPrintOperation* operation, const char* filename);
    void gtk_print_operation_set_n_pages(GtkPrintOperation* operation, int pages);
    void gtk_print_operation_set_job_name(GtkPrintOperation* operation, const char* name);
    int gtk_print_operation_run(GtkPrintOperation* operation, int action, void* parent, void** error);
    unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(), void* data,
                                        void* destroyData, int flags);
    void g_object_unref(void* object);
    void g_error_free(void* error);
    void gtk_print_settings_set(GtkPrintSettings* settings, const char* key, const char* value);
}

namespace Korvel
{

namespace
{

constexpr int kActionExport = 3; // GTK_PRINT_OPERATION_ACTION_EXPORT
constexpr int kResultApply = 1;  // GTK_PRINT_OPERATION_RESULT_APPLY

struct ExportJob
{
    wxPrintout* printout;
    wxPrintData data;
    std::unique_ptr<wxPrinterDC> dc;
    int minPage = 0;
    int maxPage = 0;
    int printed = 0;
    bool failed = false;
};

void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context, ExportJob* job)
{
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(job->data.GetNativeData());
    if (!native)
    {
        job->failed = true;
        gtk_print_operation_set_n_pages(operation, 1);
        return;
    }
    native->SetPrintContext(context);
    job->dc = std::make_unique<wxPrinterDC>(job->data);
    if (!job->dc->IsOk())
    {
        job->failed = true;
        gtk_print_operation_set_n_pages(operation, 1);
        return;
    }
    wxPrintout& printout = *job->printout;
    printout.SetPPIScreen(wxGetDisplayPPI());
    printout.SetPPIPrinter(job->dc->GetResolution(), job->dc->GetResolution());
    printout.SetDC(job->dc.get());
    int width = 0, height = 0;
    job->dc->GetSize(&width, &height);
    printout.SetPageSizePixels(width, height);
    printout.SetPaperRectPixels(wxRect(0, 0, width, height));
    int widthMm = 0, heightMm = 0;
    job->dc->GetSizeMM(&widthMm, &heightMm);
    printout.SetPageSizeMM(widthMm, heightMm);
    printout.OnPreparePrinting();
    int from = 0, to = 0;
    printout.GetPageInfo(&job->minPage, &job->maxPage, &from, &to);
    if (job->maxPage < job->minPage || job->maxPage <= 0)
    {
        job->failed = true;
        gtk_print_operation_set_n_pages(operation, 1);
        return;
    }
    printout.OnBeginPrinting();
    gtk_print_operation_set_n_pages(operation, job->maxPage - job->minPage + 1);
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext*, int pageIndex, ExportJob* job)
{
    if (job->failed)
        return;
    wxPrintout& printout = *job->printout;
    const int page = job->minPage + pageIndex;
    if (page == job->minPage && !printout.OnBeginDocument(job->minPage, job->maxPage))
    {
        job->failed = true;
        return;
    }
    if (printout.HasPage(page))
    {
        job->dc->StartPage();
        if (printout.OnPrintPage(page))
            ++job->printed;
        else
            job->failed = true;
        job->dc->EndPage();
    }
    if (page == job->maxPage)
        printout.OnEndDocument();
}

void OnEndPrint(GtkPrintOperation*, GtkPrintContext*, ExportJob* job)
{
    if (job->dc)
        job->printout->OnEndPrinting();
}

template <class Handler>
void Connect(GtkPrintOperation* operation, const char* signal, Handler handler, ExportJob* job)
{
    g_signal_connect_data(operation, signal, reinterpret_cast<void (*)()>(handler), job, nullptr, 0);
}

} // namespace

void SuggestPrintFile(wxPrintData& data, const wxString& file)
{
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    if (!native || !native->GetPrintConfig())
        return;
    const wxFileName name(file);
    // GTK's printing into a file joins the folder, the name and the format's extension.
    gtk_print_settings_set(native->GetPrintConfig(), "output-dir", name.GetPath().utf8_str());
    gtk_print_settings_set(native->GetPrintConfig(), "output-basename", name.GetName().utf8_str());
}

bool ExportPrintoutToPdf(wxPrintout& printout, const wxString& pdfPath, int& pages)
{
    KV_ENTRY("Korvel::ExportPrintoutToPdf");
    pages = 0;
    wxFileName file(pdfPath);
    file.MakeAbsolute();
    ExportJob job{&printout, wxPrintData()};
    GtkPrintOperation* operation = gtk_print_operation_new();
    if (!operation)
        return false;
    gtk_print_operation_set_export_filename(operation, file.GetFullPath().utf8_str());
    gtk_print_operation_set_job_name(operation, printout.GetTitle().utf8_str());
    Connect(operation, "begin-print", &OnBeginPrint, &job);
    Connect(operation, "draw-page", &OnDrawPage, &job);
    Connect(operation, "end-print", &OnEndPrint, &job);
    void* error = nullptr;
    const int result = gtk_print_operation_run(operation, kActionExport, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(operation);
    printout.SetDC(nullptr);
    if (result != kResultApply || job.failed)
    {
        KV_LOG(LOG_FAILURE) << "PDF export failed: result " << result;
        return false;
    }
    pages = job.printed;
    return true;
}

} // namespace Korvel
