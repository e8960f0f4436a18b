/*
 * Answers the host's calls from two tables: the records of the plug-ins to announce, and one row
 * of classes for each data type. StandardQueryPlugins copies out the records and then runs the
 * start-up work. Calls about a data type carry its id, which FindDataType turns into a row whose
 * function pointers make the document or view, rank a filename or supply the icon. Importers and
 * exporters have no such rows and are chosen by comparing ids. A new data type therefore needs an
 * entry in both tables, and in the id comparisons of StandardDataTypeProperty where those apply.
 */
#include "standard_plugins.h"

#include <wx/image.h>
#include <wx/intl.h>

#include "config_pages.h"
#include "email_document.h"
#include "email_renderer.h"
#include "file_document.h"
#include "file_renderer_actions.h"
#include "files_exporter.h"
#include "files_importer.h"
#include "folder_document.h"
#include "folder_renderer.h"
#include "html_document.h"
#include "html_renderer.h"
#include "kvdb_exporter.h"
#include "i_plugins_common.h"
#include "logger.h"
#include "plain_text_renderer.h"
#include "reference_document.h"
#include "rtf_renderer.h"
#include "spelling.h"
#include "standard_types.h"
#include "text_documents.h"

namespace Korvel
{

namespace
{

// One announced plug-in as constant data. The display name stays untranslated here because the
// table is fixed, while StandardPlugins looks up the translation on each call.
struct PluginRecord
{
    const wchar_t* mTypeId;
    const wchar_t* mDisplayName;
    uint16_t mVersion;
    PluginFlavor mFlavor;
};

// In the order QueryPlugins announces them.
const PluginRecord kRecords[] = {
    {kTypePlainText, L"Text", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeRtf, L"Rich text", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeFile, L"File", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeFolder, L"Folder", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeHtml, L"HTML", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeReference, L"Reference", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeEmail, L"Email message", DATATYPE_INTERFACE_VERSION, FLAVOR_DATATYPE},
    {kTypeImportFiles, L"Import files", IMPORTER_INTERFACE_VERSION, FLAVOR_IMPORTER},
    {kTypeExportFiles, L"Export to files", EXPORTER_INTERFACE_VERSION, FLAVOR_EXPORTER},
    {kTypeExportDatabase, L"Export to Calvanet database", EXPORTER_INTERFACE_VERSION, FLAVOR_EXPORTER},
};

// Gives a document class a plain function with the one signature that DataTypeClasses stores,
// since the address of a constructor cannot be taken. T must derive from IDocument and be
// constructible from the init pointer.
template <class T> IDocument* NewDocument(IDocumentInitStruct* init)
{
    return new T(init);
}

template <class T> IRenderer* NewRenderer(IRendererInitStruct* init)
{
    return new T(init);
}

// The data types with their classes; a null pointer is a class the type does not have (a reference has
// no view of its own, the host shows its target, and no file becomes a reference).
const DataTypeClasses kDataTypes[] = {
    {kTypePlainText, "CPlainTextDocument", "CPlainTextRenderer", &NewDocument<CPlainTextDocument>,
     &NewRenderer<CPlainTextRenderer>, &CPlainTextDocument::SupportsFilename,
     &CPlainTextDocument::GetDatatypeIcon},
    {kTypeRtf, "CRtfDocument", "CRtfRenderer", &NewDocument<CRtfDocument>, &NewRenderer<CRtfRenderer>,
     &CRtfDocument::SupportsFilename, &CRtfDocument::GetDatatypeIcon},
    {kTypeFile, "CFileDocument", "CFileRenderer_Actions", &NewDocument<CFileDocument>, &CreateFileRenderer,
     &CFileDocument::SupportsFilename, &CFileDocument::GetDatatypeIcon},
    {kTypeFolder, "CFolderDocument", "CFolderRenderer", &NewDocument<CFolderDocument>,
     &NewRenderer<CFolderRenderer>, &CFolderDocument::SupportsFilename, &CFolderDocument::GetDatatypeIcon},
    {kTypeHtml, "CHtmlDocument", "CHtmlRenderer", &NewDocument<CHtmlDocument>, &NewRenderer<CHtmlRenderer>,
     &CHtmlDocument::SupportsFilename, &CHtmlDocument::GetDatatypeIcon},
    {kTypeReference, "CReferenceDocument", nullptr, &NewDocument<CReferenceDocument>, nullptr, nullptr,
     &CReferenceDocument::GetDatatypeIcon},
    {kTypeEmail, "CEmailDocument", "CEmailRenderer", &NewDocument<CEmailDocument>,
     &NewRenderer<CEmailRenderer>, &CEmailDocument::SupportsFilename, &CEmailDocument::GetDatatypeIcon},
};

// Tells the log that a known type lacks the class asked for. The name can be null, as the renderer
// name in the reference row is, so it is replaced by a general wording before it reaches the
// stream.
void LogNoClass(const char* className, const wxString& typeId)
{
    KV_LOG(LOG_WARNING) << (className ? className : "a class")
                        << " does not exist for this type: nothing made for " << typeId.ToStdWstring();
}

std::wstring Arg(const wchar_t* label, const wxString& value)
{
    return std::wstring(label) + L"=" + value.ToStdWstring();
}

std::wstring PropertyArgs(const wchar_t* label, const wxString& typeId, int property)
{
    return Arg(label, typeId) + L", (int)prop=" + std::to_wstring(property);
}

} // namespace

std::vector<PluginInfo> StandardPlugins()
{
    std::vector<PluginInfo> plugins;
    for (const PluginRecord& record : kRecords)
    {
        PluginInfo info;
        info.mInterfaceVersion = record.mVersion;
        info.mTypeId = record.mTypeId;
        // The empty domain searches every loaded catalog, "korvel_plugins" among them.
        info.mDisplayName = wxGetTranslation(record.mDisplayName, wxString());
        info.mFlavor = record.mFlavor;
        plugins.push_back(info);
    }
    return plugins;
}

// Searches the table in order for an exact match. The result points into the constant table, so it
// stays valid while the module is loaded and must not be freed. Importer and exporter ids stand
// only in kRecords, so they give null here just as an unknown id does.
const DataTypeClasses* FindDataType(const wxString& typeId)
{
    for (const DataTypeClasses& type : kDataTypes)
    {
        if (typeId == type.mTypeId)
            return &type;
    }
    return nullptr;
}

// Both macros are filled in when this file is compiled, so the value dates this file's last
// compilation and stays the same when only other files are rebuilt. The text has the form Mmm dd
// yyyy hh:mm:ss.
wxString ModuleBuildTime()
{
    return wxString(__DATE__ " " __TIME__);
}

void LogOfficeVersions()
{
    KV_ENTRY("Korvel::LogOfficeVersions");
    // Office programs register their version only on the system the module was first written for;
    // here every value is empty, which is what a missing entry gives there too.
    for (const char* name : {"Word", "PowerPoint", "Excel"})
        KV_LOG(LOG_DETAIL) << "CurVer(" << name << ") = ";
}

// Appends to the host's list and keeps what is already in it, so a second call with the same
// vector adds the ten records again. A null list returns before the start-up work below, which
// then does not run.
void StandardQueryPlugins(std::vector<PluginInfo>* plugins)
{
    KV_ENTRY("Korvel::QueryPlugins");
    if (!plugins)
        return;
    for (const PluginInfo& info : StandardPlugins())
        plugins->push_back(info);
    // The start-up work of the module's classes, in this order, as they arrive.
    CSpellingDictionaries::Instance();
    CFileRenderer_Actions::RecoverFiles();
    LogOfficeVersions();
}

void StandardQueryConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages)
{
    KV_ENTRY("Korvel::QueryConfigPages");
    CreateStandardConfigPages(init, pages);
}

// An unknown id returns null without a warning, while a row without a factory logs one first; the
// caller sees null in both cases.
IDocument* StandardCreateDocument(const wxString& typeId, IDocumentInitStruct* init)
{
    // The argument text is built only when the debug level is written; otherwise an empty string
    // takes its place, which saves the conversion and joining.
    KV_DETAIL_ENTRY_ARGS("Korvel::CreateDocument",
                         gLogFile.Writes(LOG_DEBUG) ? Arg(L"dataType.c_str()", typeId) : std::wstring());
    const DataTypeClasses* type = FindDataType(typeId);
    if (!type)
        return nullptr;
    if (!type->mCreateDocument)
    {
        LogNoClass(type->mDocumentClass, typeId);
        return nullptr;
    }
    return type->mCreateDocument(init);
}

IRenderer* StandardCreateRenderer(const wxString& typeId, IRendererInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CreateRenderer", Arg(L"dataType.c_str()", typeId));
    const DataTypeClasses* type = FindDataType(typeId);
    if (!type)
        return nullptr;
    // This test must come before the one for a null factory: the reference row has no renderer
    // factory either, and would otherwise end in LogNoClass with a warning instead of this entry.
    if (typeId == kTypeReference)
    {
        // The host shows a reference's target in its place.
        KV_LOG(LOG_UNEXPECTED) << "What the heck, there's no such thing as a reference renderer!";
        return nullptr;
    }
    if (!type->mCreateRenderer)
    {
        LogNoClass(type->mRendererClass, typeId);
        return nullptr;
    }
    return type->mCreateRenderer(init);
}

IImporter* StandardCreateImporter(const wxString& typeId, IImporterInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CreateImporter", Arg(L"importerType.c_str()", typeId));
    if (typeId == kTypeImportFiles)
        return new CFilesImporter(init);
    return nullptr;
}

IExporter* StandardCreateExporter(const wxString& typeId, IExporterInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CreateExporter", Arg(L"exporterType.c_str()", typeId));
    if (typeId == kTypeExportFiles)
        return new CFilesExporter(init);
    if (typeId == kTypeExportDatabase)
        return new CKvDbExporter(init);
    return nullptr;
}

uint8_t StandardSupportsFilename(const wxString& typeId, const wxString& path)
{
    // Asked of every type for every file an import meets: the details are made only for a debug log.
    KV_DETAIL_ENTRY_ARGS("Korvel::SupportsFilename",
                         gLogFile.Writes(LOG_DEBUG)
                             ? Arg(L"dataType.c_str()", typeId) + L", " + Arg(L"filename.c_str()", path)
                             : std::wstring());
    const DataTypeClasses* type = FindDataType(typeId);
    // A reference is never made from a file.
    if (!type || typeId == kTypeReference)
        return 0;
    if (!type->mSupportsFilename)
    {
        // A rank for a type that cannot be made would send the file to a type that fails it.
        LogNoClass(type->mDocumentClass, typeId);
        return 0;
    }
    return type->mSupportsFilename(path);
}

uint8_t StandardSupportsClipboardFormat(const wxString& typeId)
{
    KV_ENTRY_ARGS("Korvel::SupportsClipboardFormat", Arg(L"dataType.c_str()", typeId));
    // Only the text types take the clipboard.
    if (typeId == kTypePlainText)
        return CPlainTextRenderer::SupportsClipboardFormat();
    if (typeId == kTypeRtf)
        return CRtfRenderer::SupportsClipboardFormat();
    return 0;
}

// Answers through one of two outputs: flag for the yes-or-no properties, image for the icon.
// GetDataTypeProperty tells them apart by whether image is null, and hands out either the picture
// or a new bool. The outputs count only when the result is true.
bool StandardDataTypeProperty(const wxString& typeId, int property, bool& flag, wxImage*& image)
{
    KV_ENTRY_ARGS("Korvel::GetDataTypeProperty", PropertyArgs(L"datatype.c_str()", typeId, property));
    // Cleared first, because the caller takes a null image to mean that the answer is in flag; a
    // leftover pointer would be handed out in its place.
    image = nullptr;
    switch (property)
    {
    case DATATYPE_PROPERTY_DEFAULT_TITLE:
        // Answered for any id: false unless the type makes a title of its own.
        flag = typeId == kTypeFile || typeId == kTypeHtml || typeId == kTypeEmail;
        return true;
    case DATATYPE_PROPERTY_HAS_CROSS_LINKS:
        flag = typeId == kTypeRtf || typeId == kTypeReference;
        return true;
    case DATATYPE_PROPERTY_HAS_VIEW:
    {
        // A reference is shown as its target, so it needs no view of its own.
        const DataTypeClasses* type = FindDataType(typeId);
        // Unlike the two properties above, this one needs a known data type: an importer's id gets
        // false, with flag left untouched.
        if (!type)
            return false;
        // The reference row has a null renderer factory, so without the second test the answer for
        // it would be no.
        flag = type->mCreateRenderer != nullptr || typeId == kTypeReference;
        return true;
    }
    case DATATYPE_PROPERTY_ICON:
    {
        const DataTypeClasses* type = FindDataType(typeId);
        if (!type)
            return false;
        if (!type->mDatatypeIcon)
        {
            LogNoClass(type->mDocumentClass, typeId);
            return false;
        }
        image = type->mDatatypeIcon();
        // A null icon makes the whole answer false, since true with a null image would be handed
        // out as a bool.
        return image != nullptr;
    }
    default:
        return false;
    }
}

// A different property and an unknown id both give null, which GetImporterProperty turns into
// false.
wxImage* StandardImporterIcon(const wxString& typeId, int property)
{
    KV_ENTRY_ARGS("Korvel::GetImporterProperty", PropertyArgs(L"Importertype.c_str()", typeId, property));
    if (property == IMPORTER_PROPERTY_ICON && typeId == kTypeImportFiles)
        return CFilesImporter::GetDatatypeIcon24();
    return nullptr;
}

wxImage* StandardExporterIcon(const wxString& typeId, int property)
{
    KV_ENTRY_ARGS("Korvel::GetExporterProperty", PropertyArgs(L"exportertype.c_str()", typeId, property));
    if (property == EXPORTER_PROPERTY_ICON && typeId == kTypeExportFiles)
        return CFilesExporter::GetDatatypeIcon24();
    if (property == EXPORTER_PROPERTY_ICON && typeId == kTypeExportDatabase)
        return CKvDbExporter::GetDatatypeIcon24();
    return nullptr;
}

} // namespace Korvel
