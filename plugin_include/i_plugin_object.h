// The objects a module creates: the common base IPluginObject and the document, importer, exporter and
// extension interfaces on it. Whatever a module allocates, the same module frees: an object through its
// own Delete, memory it hands out through GetProperty by its own FreeMemory.
//
// The default bodies answer Result 1062 ("Not implemented."), which callers take to mean that the object
// does not offer the operation. They are inline, so every binary has its own copy.
#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

#include "logger.h"
#include "results.h"

namespace Korvel
{

class IProgressSubscriber
{
public:
    virtual ~IProgressSubscriber() = default;
    // The current step's text and a percentage.
    virtual void OnProgress(const wxString& text, int value) = 0;
};

class IPluginObject
{
public:
    virtual ~IPluginObject() = default;
    // Deletes the object inside the module that created it (delete this, through the destructor).
    virtual void Delete() = 0;
    // Hands out a named value newly allocated by the object, released through this object's FreeMemory.
    virtual Result GetProperty(const wxString& name, void** value) { return Result(ERR_NOT_IMPLEMENTED); }
    // Sets a named value; the object copies what it needs and does not keep value.
    virtual Result SetProperty(const wxString& name, void* value) { return Result(ERR_NOT_IMPLEMENTED); }
    // Reserved: no plug-in implements it and nothing calls it.
    virtual Result Command(int command, void* in, void* out) { return Result(ERR_NOT_IMPLEMENTED); }
    // Releases memory that GetProperty handed out. An object that hands out memory overrides it; reaching
    // this default is a programming error, logged as a failed assertion, and releases nothing.
    virtual void FreeMemory(void* memory)
    {
        const CCallStack stack = gCallStack;
        const auto names = stack.GetStack();
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: "
                               << "Call of undefined IPluginObject::FreeMemory";
        KV_LOG(LOG_ENTRY) << (names.empty() ? std::string("?") : names.back()) << " at " << __LINE__;
        gLogFile << stack;
    }
};

// The data of one item.
class IDocument : public IPluginObject
{
public:
    // Reads the item named by the init record's item id, and its content.
    virtual Result Load() = 0;
    // Writes the content back; with true the back end first keeps the previous content as a revision.
    virtual Result Save(bool createRevision) = 0;
    virtual Result Import(const wxString& path) = 0;
    virtual Result Export(const wxString& path) = 0;
    // Rewrites the internal links the content holds, from old item ids to new ones.
    virtual Result RemapCrossLinks(const std::map<uint32_t, uint32_t>& idsMap)
    {
        return Result(ERR_NOT_IMPLEMENTED);
    }
    // Rebuilds the item's full text.
    virtual Result Reindex() { return Result(ERR_NOT_IMPLEMENTED); }
    // The sink for progress of long operations; may be null.
    virtual void SetProgressSubscriber(IProgressSubscriber* subscriber) {}
};

class IImporter : public IPluginObject
{
public:
    // param null: the importer asks the user what to import; otherwise a wxArrayString* of file and
    // folder paths.
    virtual Result Import(void* param) = 0;
};

class IExporter : public IPluginObject
{
public:
    // Exports the branches named by the init record; the host passes null.
    virtual Result Export(void* param) = 0;
};

class IExtension : public IPluginObject
{
public:
    virtual Result ExecExtensionCommand(uint32_t commandId) = 0;
};

} // namespace Korvel
