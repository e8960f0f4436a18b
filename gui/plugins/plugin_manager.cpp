/*
 * Serves requests for plug-ins from the registries that the loader fills once, in the constructor.
 * Questions about a known type id (its properties, the freeing of a value) find the record in
 * mPlugins and call an export of that one library. Creation leaves mPlugins aside and offers the
 * id to the modules' factories until one returns an object, while the two rank queries ask once
 * per plug-in record. Exports are looked up by name at each call, and a missing one is logged and
 * passed over or answered with a failure. Libraries are deleted through mModules alone; mPlugins
 * merely borrows the pointers.
 */
#include "plugin_manager.h"

#include "logger.h"

namespace Korvel
{

namespace
{

// Log details are built as std::wstring. A plain const char* is accepted too, through wxString's
// implicit constructor, which CreateObject uses for its function name.
std::wstring W(const wxString& text)
{
    return text.ToStdWstring();
}

// The first record registered under the type id.
PluginRegistry::const_iterator FindPlugin(const PluginRegistry& plugins, const wxString& typeId)
{
    // The registry is sorted by type id, so a key with nothing but the id filled in is enough for
    // lower_bound to land on the first entry that is not ordered before it.
    PluginInfo key;
    key.mTypeId = typeId;
    const auto it = plugins.lower_bound(key);
    // lower_bound also stops at a later id when the wanted one is absent: with A and C registered,
    // a search for B lands on C. Hence the second comparison, which may run only after the end()
    // check.
    if (it == plugins.end() || it->first.mTypeId != typeId)
        return plugins.end();
    return it;
}

// The walk behind GetDataTypeByFilename and GetDataTypeByClipboard: the strictly highest rank wins, so
// on a tie the earlier type id stays.
template <class Ask>
wxString BestRankedType(const PluginRegistry& plugins, const char* exportName, const char* missingLine,
                        Ask ask)
{
    wxString best;
    // Starting at 0 with a strict comparison means that a rank of 0 never wins: ranks 0, 5, 5, 3
    // give the second type, and if all are 0 the result is the empty string.
    unsigned bestRank = 0;
    for (const auto& [info, library] : plugins)
    {
        // Looked up per plug-in record, not per module: a module that announces two types is asked
        // twice, each time with another type id. The pointer stays untyped here because the two
        // callers need different signatures; their ask functions do the cast.
        void* function = library->Symbol(exportName);
        if (!function)
        {
            KV_LOG(LOG_DEBUG) << missingLine;
            continue;
        }
        KV_LOG(LOG_DEBUG) << exportName << "...\n";
        const unsigned rank = ask(function, info.mTypeId);
        KV_LOG(LOG_DEBUG) << "Returned from " << exportName << ". Rank returned: " << rank << "\n";
        if (rank > bestRank)
        {
            KV_LOG(LOG_DEBUG) << "Rank max\n";
            bestRank = rank;
            best = info.mTypeId;
        }
    }
    KV_LOG(LOG_DEBUG) << "Return " << W(best);
    return best;
}

} // namespace

CPluginManager* CPluginManager::sInstance = nullptr;

CPluginManager* CPluginManager::Instance()
{
    KV_DETAIL_ENTRY("Korvel::CPluginManager::Instance");
    // There is no lock, so calls must stay on one thread. sInstance is set only after the
    // constructor has returned, so Existing still answers null while the modules are being loaded.
    if (!sInstance)
        sInstance = new CPluginManager();
    return sInstance;
}

void CPluginManager::DeleteInstance()
{
    KV_ENTRY("Korvel::CPluginManager::DeleteInstance");
    delete sInstance;
    // Without this reset Existing and Instance would hand out the deleted manager. Deleting a null
    // pointer does nothing, so a repeated call is harmless.
    sInstance = nullptr;
}

CPluginManager* CPluginManager::Existing()
{
    return sInstance;
}

CPluginManager::CPluginManager()
{
    KV_ENTRY("Korvel::CPluginManager::CPluginManager");
    // The loader writes straight into the three members and is needed only during this call; the
    // registries outlive it.
    CPluginLoader loader(mModules, mPlugins, mCommands);
    loader.LoadPlugins();
}

CPluginManager::~CPluginManager()
{
    KV_ENTRY("Korvel::CPluginManager::~CPluginManager");
    // Unload leaves mCommands as it is, so the destructor empties it itself. After a call of
    // Unload alone, GetCommands still lists the old commands.
    Unload();
    mCommands.clear();
}

void CPluginManager::Unload()
{
    KV_ENTRY("Korvel::CPluginManager::Unload");
    // The library pointer is the key of each module entry. The records in mPlugins point to
    // libraries as well, so that registry has to be emptied in the same call, or a later lookup
    // would reach a deleted library.
    for (auto& [library, entry] : mModules)
        delete library;
    mModules.clear();
    mPlugins.clear();
}

PluginRegistry CPluginManager::GetPluginsByFlavor(int flavor)
{
    KV_ENTRY_ARGS("Korvel::CPluginManager::GetPluginsByFlavor", L"pf=" + std::to_wstring(flavor));
    PluginRegistry result;
    for (const auto& entry : mPlugins)
    {
        // An unknown flavour matches no record and gives an empty result. Entries arrive already
        // sorted, so end() is the fitting hint for the insertion. The copies still hold borrowed
        // library pointers, which are valid only until Unload.
        if (static_cast<int>(entry.first.mFlavor) == flavor)
            result.insert(result.end(), entry);
    }
    return result;
}

// The caller owns the new record, here as in the three methods below, and ends it with the
// record's own Delete method.
DocumentInitStruct* CPluginManager::CreateDocumentInitStruct()
{
    KV_DETAIL_ENTRY("Korvel::CPluginManager::CreateDocumentInitStruct");
    return new DocumentInitStruct();
}

RendererInitStruct* CPluginManager::CreateRendererInitStruct()
{
    KV_DETAIL_ENTRY("Korvel::CPluginManager::CreateRendererInitStruct");
    return new RendererInitStruct();
}

ImporterInitStruct* CPluginManager::CreateImporterInitStruct()
{
    KV_ENTRY("Korvel::CPluginManager::CreateImporterInitStruct");
    return new ImporterInitStruct();
}

ExporterInitStruct* CPluginManager::CreateExporterInitStruct()
{
    KV_ENTRY("Korvel::CPluginManager::CreateExporterInitStruct");
    return new ExporterInitStruct();
}

const PluginRegistry& CPluginManager::GetPlugins()
{
    KV_ENTRY("Korvel::CPluginManager::GetPlugins");
    return mPlugins;
}

// Three conditions must hold before the module is called: the type id is registered, its record
// has the given flavour, and that flavour has a property export. If one fails, the result is false
// and *value keeps what the caller put there.
bool CPluginManager::GetPluginProperty(const wxString& typeId, int flavor, int property, void** value)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPluginManager::GetPluginProperty",
                         L"type_uuid.c_str()=" + W(typeId) + L", flavor=" + std::to_wstring(flavor) +
                             L", prop=" + std::to_wstring(property));
    const auto it = FindPlugin(mPlugins, typeId);
    if (it == mPlugins.end())
    {
        KV_LOG(LOG_WARNING) << "Module not found\n";
        return false;
    }
    if (static_cast<int>(it->first.mFlavor) != flavor)
    {
        KV_LOG(LOG_UNEXPECTED) << "Flavor is incorrect\n";
        return false;
    }
    switch (flavor)
    {
    case FLAVOR_DATATYPE:
        return GetPluginProperty2(Exports::GetDataTypeProperty, it->second, typeId, property, value);
    case FLAVOR_IMPORTER:
        return GetPluginProperty2(Exports::GetImporterProperty, it->second, typeId, property, value);
    case FLAVOR_EXPORTER:
        return GetPluginProperty2(Exports::GetExporterProperty, it->second, typeId, property, value);
    // FLAVOR_EXTENSION ends here too, since the switch names no property export for it.
    default:
        KV_LOG(LOG_UNEXPECTED) << "Unknown flavor " << flavor << "\n";
        return false;
    }
}

bool GetPluginProperty2(const char* exportName, CPluginLibrary* library, const wxString& typeId, int property,
                        void** value)
{
    KV_DETAIL_ENTRY("Korvel::GetPluginProperty2");
    const auto getProperty = library->Resolve<PfnGetPluginProperty>(exportName);
    if (!getProperty)
    {
        KV_LOG(LOG_UNEXPECTED) << "GetPluginProperty: no property function"
                               << "\n";
        return false;
    }
    KV_LOG(LOG_DEBUG) << "Property function " << exportName << "found, calling... \n";
    // The plug-in's own answer is passed on unchanged. A value it hands out goes back through
    // CPluginManager::Delete with the same type id, so that the module that made it also frees it.
    const bool given = getProperty(typeId, property, value);
    KV_LOG(LOG_DEBUG) << "Property function returned " << (given ? 1 : 0) << " \n";
    return given;
}

// Memory must be freed by the module that allocated it, so the type id is used only to find that
// module's Delete export. With an unknown id or no such export, value is left as it was and only
// the log tells.
void CPluginManager::Delete(const wxString& typeId, void* value)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPluginManager::Delete", L"uuid.c_str()=" + W(typeId));
    const auto it = FindPlugin(mPlugins, typeId);
    if (it == mPlugins.end())
    {
        KV_LOG(LOG_WARNING) << "Module not found\n";
        return;
    }
    const auto release = it->second->Resolve<PfnDelete>(Exports::Delete);
    if (!release)
    {
        KV_LOG(LOG_UNEXPECTED) << "Delete not found in module\n";
        return;
    }
    KV_LOG(LOG_DEBUG) << "Calling Plugin::Delete()...\n";
    release(value);
    KV_LOG(LOG_DEBUG) << "Returned from Plugin::Delete()\n";
}

template <class Object, class Init>
Object* CreateObject(const char* functionName, const wxString& objUuid, Init* init,
                     const ModuleRegistry& modules)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CreateObject",
                         L"functionName.c_str()=" + W(functionName) + L", objUuid.c_str()=" + W(objUuid));
    using Factory = Object* (*)(const wxString& typeId, Init* init);
    for (const auto& [library, entry] : modules)
    {
        KV_LOG(LOG_DEBUG) << "Module " << W(entry.mFileName);
        // Nothing checks the signature behind the name: functionName must belong to the same
        // Object and Init pair as the template arguments, or the call goes through a wrong
        // function type.
        const auto factory = reinterpret_cast<Factory>(library->Symbol(functionName));
        if (!factory)
        {
            KV_LOG(LOG_DEBUG) << "CreateObject: no pfnFactoryFunction"
                               << "\n";
            continue;
        }
        KV_LOG(LOG_DEBUG) << "Calling " << functionName << "...\n";
        // A null result means that this module does not make the type, so the next one is asked
        // with the same init. As mPlugins is not consulted, a module may create objects for an id
        // it never announced.
        Object* object = factory(objUuid, init);
        KV_LOG(LOG_DEBUG) << "Returned from " << functionName << "\n";
        if (object)
            return object;
    }
    KV_LOG(LOG_WARNING) << "CreateObject: no object found with this type"
                        << "\n";
    return nullptr;
}

// The template's body is in this file, so other source files can link only to the instantiations
// listed here; a new pair of types needs a line of its own.
template IDocument* CreateObject<IDocument, IDocumentInitStruct>(const char*, const wxString&,
                                                                 IDocumentInitStruct*, const ModuleRegistry&);
template IRenderer* CreateObject<IRenderer, IRendererInitStruct>(const char*, const wxString&,
                                                                 IRendererInitStruct*, const ModuleRegistry&);
template IImporter* CreateObject<IImporter, IImporterInitStruct>(const char*, const wxString&,
                                                                 IImporterInitStruct*, const ModuleRegistry&);
template IExporter* CreateObject<IExporter, IExporterInitStruct>(const char*, const wxString&,
                                                                 IExporterInitStruct*, const ModuleRegistry&);
template IExtension* CreateObject<IExtension, IExtensionInitStruct>(const char*, const wxString&,
                                                                    IExtensionInitStruct*,
                                                                    const ModuleRegistry&);

IRenderer* CPluginManager::CreateRenderer(const wxString& typeId, IRendererInitStruct* init)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPluginManager::CreateRenderer", L"uuidType.c_str()=" + W(typeId));
    // Only the object type is named; Init is deduced from the pointer's declared type, which works
    // for a null init as well.
    return CreateObject<IRenderer>(Exports::CreateRenderer, typeId, init, mModules);
}

IDocument* CPluginManager::CreateDocument(const wxString& typeId, IDocumentInitStruct* init)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPluginManager::CreateDocument", L"uuidType.c_str()=" + W(typeId));
    return CreateObject<IDocument>(Exports::CreateDocument, typeId, init, mModules);
}

IImporter* CPluginManager::CreateImporter(const wxString& typeId, IImporterInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CPluginManager::CreateImporter", L"uuidType.c_str()=" + W(typeId));
    return CreateObject<IImporter>(Exports::CreateImporter, typeId, init, mModules);
}

IExporter* CPluginManager::CreateExporter(const wxString& typeId, IExporterInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CPluginManager::CreateExporter", L"uuidType.c_str()=" + W(typeId));
    return CreateObject<IExporter>(Exports::CreateExporter, typeId, init, mModules);
}

// Not part of IPluginManager, so only code that holds a CPluginManager can call it.
IExtension* CPluginManager::CreateExtension(const wxString& typeId, IExtensionInitStruct* init)
{
    KV_ENTRY_ARGS("Korvel::CPluginManager::CreateExtension", L"uuidType.c_str()=" + W(typeId));
    return CreateObject<IExtension>(Exports::CreateExtensionObject, typeId, init, mModules);
}

wxString CPluginManager::GetDataTypeByFilename(const wxString& path)
{
    // Once per imported file: the details are made only for a debug log.
    KV_DETAIL_ENTRY_ARGS("Korvel::CPluginManager::GetDataTypeByFilename",
                         gLogFile.Writes(LOG_DEBUG) ? L"filename.c_str()=" + W(path) : std::wstring());
    // The lambda may capture path by reference because it is used only within this call. The
    // result is empty when no plug-in gives the file a rank above 0.
    return BestRankedType(mPlugins, Exports::SupportsFilename,
                          "GetDataTypeByFilename: no pfnSupportsFilename\n",
                          [&path](void* function, const wxString& typeId)
                          { return reinterpret_cast<PfnSupportsFilename>(function)(typeId, path); });
}

wxString CPluginManager::GetDataTypeByClipboard()
{
    KV_DETAIL_ENTRY("Korvel::CPluginManager::GetDataTypeByClipboard");
    // The plug-ins receive no clipboard data, only their type id, and must look at the clipboard
    // themselves.
    return BestRankedType(mPlugins, Exports::SupportsClipboardFormat,
                          "GetDataTypeByClipboard: no pfnSupportsClipb\n",
                          [](void* function, const wxString& typeId)
                          { return reinterpret_cast<PfnSupportsClipboardFormat>(function)(typeId); });
}

void CPluginManager::QueryConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages)
{
    KV_ENTRY("Korvel::CPluginManager::QueryConfigPages");
    for (const auto& [library, entry] : mModules)
    {
        KV_LOG(LOG_DETAIL) << "Module " << W(entry.mFileName);
        // The export is optional: a module without option pages need not have it and is passed
        // over.
        const auto query = library->Resolve<PfnQueryConfigPages>(Exports::QueryConfigPages);
        if (!query)
        {
            KV_LOG(LOG_DETAIL) << "Could not get symbol QueryConfigPages\n";
            continue;
        }
        KV_LOG(LOG_DETAIL) << "Got pfnQueryFunction. Reading config pages.\n";
        // Every module gets the same vector, so each must append and leave earlier pages alone.
        // pages must not be null, as it is dereferenced below; nothing here clears it or frees a
        // page.
        query(init, pages);
        KV_LOG(LOG_DETAIL) << "pfnQueryFunction ok.\n";
        if (pages->empty())
        {
            KV_LOG(LOG_DETAIL) << "Module exports no config pages\n";
            continue;
        }
        for (IConfigPage* page : *pages)
        {
            KV_LOG(LOG_DETAIL) << "Got config page: \n";
            KV_LOG(LOG_DETAIL) << W(page->GetTitle());
        }
    }
}

} // namespace Korvel
