// What the standard module answers to each of its exports: its ten plug-ins in the order it announces
// them, and the classes behind each type id. A class a type does not have (the reference type's view and
// file ranking) is null: its factory returns null and its rank is 0, with a log line that says so.
//
// The exports in module_exports.cpp forward here, so tests call the same code without loading the
// module. Type ids are compared exactly; an unknown id is never an error (null, 0 or false).
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "plugin_records.h"

class wxImage;

namespace Korvel
{

class IDocument;
class IDocumentInitStruct;
class IExporter;
class IExporterInitStruct;
class IImporter;
class IImporterInitStruct;
class IRenderer;
class IRendererInitStruct;
class IConfigPage;
class IConfigPageInitStruct;

// The classes of one data type, null where the type has no such class.
struct DataTypeClasses
{
    const wchar_t* mTypeId;
    const char* mDocumentClass; // class names, for the log
    const char* mRendererClass;
    IDocument* (*mCreateDocument)(IDocumentInitStruct* init);
    IRenderer* (*mCreateRenderer)(IRendererInitStruct* init);
    uint8_t (*mSupportsFilename)(const wxString& path);
    wxImage* (*mDatatypeIcon)();
};

// The ten records, display names translated through every loaded catalog.
std::vector<PluginInfo> StandardPlugins();
// The classes of a data type id; null for any other id.
const DataTypeClasses* FindDataType(const wxString& typeId);

// The work of the exports of the same names.
wxString ModuleBuildTime();
void StandardQueryPlugins(std::vector<PluginInfo>* plugins);
void StandardQueryConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages);
IDocument* StandardCreateDocument(const wxString& typeId, IDocumentInitStruct* init);
IRenderer* StandardCreateRenderer(const wxString& typeId, IRendererInitStruct* init);
IImporter* StandardCreateImporter(const wxString& typeId, IImporterInitStruct* init);
IExporter* StandardCreateExporter(const wxString& typeId, IExporterInitStruct* init);
uint8_t StandardSupportsFilename(const wxString& typeId, const wxString& path);
uint8_t StandardSupportsClipboardFormat(const wxString& typeId);
// Values are new: a bool or a wxImage; the caller releases them (the export hands them out through the
// module's table of handed-out values).
bool StandardDataTypeProperty(const wxString& typeId, int property, bool& flag, wxImage*& image);
wxImage* StandardImporterIcon(const wxString& typeId, int property);
wxImage* StandardExporterIcon(const wxString& typeId, int property);

// Logs the version of each office program that an installation registers; none registers one here.
void LogOfficeVersions();

} // namespace Korvel
