// Init records: the context the host hands a new plug-in object. Each record is an interface (which
// modules read) and a struct that implements it (which the host fills, or a module fills after getting
// it from IPluginManagerObjectFactory). Every field has a pair of accessors: first the modifiable one,
// then the read-only one.
//
// An object keeps copies of the fields it needs, never the record: its creator may release the record as
// soon as the factory returns. A record from the factory is released by whoever asked for it, with its
// Delete; a record the host builds itself (usually on its stack) is never deleted by a module.
//
// The structs derive from their interface and from the struct of the base record without virtual
// inheritance, so a RendererInitStruct holds two IDocumentInitStruct parts: convert it through
// IRendererInitStruct* when a document init record is wanted.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

namespace Korvel
{

class IApplication;

class IBaseInitStruct
{
public:
    virtual ~IBaseInitStruct() = default;
    // Deletes the record in the binary that made it.
    virtual void Delete() = 0;
    virtual IApplication*& GetApplication() = 0;
    virtual IApplication* const& GetApplication() const = 0;
};

class IDocumentInitStruct : public IBaseInitStruct
{
public:
    virtual uint32_t& GetItemId() = 0;
    virtual const uint32_t& GetItemId() const = 0;
};

class IRendererInitStruct : public IDocumentInitStruct
{
public:
    virtual wxWindow*& GetParent() = 0;
    virtual wxWindow* const& GetParent() const = 0;
    virtual int32_t& GetId() = 0;
    virtual const int32_t& GetId() const = 0;
    virtual wxPoint& GetPos() = 0;
    virtual const wxPoint& GetPos() const = 0;
    virtual wxSize& GetSize() = 0;
    virtual const wxSize& GetSize() const = 0;
    virtual int32_t& GetStyle() = 0;
    virtual const int32_t& GetStyle() const = 0;
    virtual bool& GetReadOnly() = 0;
    virtual const bool& GetReadOnly() const = 0;
};

class IImporterInitStruct : public IBaseInitStruct
{
public:
    // The item under which imported items are created.
    virtual uint32_t& GetParentItemId() = 0;
    virtual const uint32_t& GetParentItemId() const = 0;
    virtual wxWindow*& GetParentWindow() = 0;
    virtual wxWindow* const& GetParentWindow() const = 0;
};

class IExporterInitStruct : public IBaseInitStruct
{
public:
    // The roots of the selected branches, owned by the caller.
    virtual std::vector<uint32_t>*& GetItemIds() = 0;
    virtual std::vector<uint32_t>* const& GetItemIds() const = 0;
    virtual wxWindow*& GetParentWindow() = 0;
    virtual wxWindow* const& GetParentWindow() const = 0;
};

class IExtensionInitStruct : public IBaseInitStruct
{
public:
    virtual wxWindow*& GetMainWindow() = 0;
    virtual wxWindow* const& GetMainWindow() const = 0;
};

class IConfigPageInitStruct : public IBaseInitStruct
{
public:
    // The settings dialog's page control.
    virtual wxWindow*& GetParent() = 0;
    virtual wxWindow* const& GetParent() const = 0;
    virtual int32_t& GetId() = 0;
    virtual const int32_t& GetId() const = 0;
};

// The structs. Fields start zero, null or false; position and size start at (0, 0).

struct BaseInitStruct
{
    IApplication* mApplication = nullptr;
};

struct DocumentInitStruct : public IDocumentInitStruct, public BaseInitStruct
{
    uint32_t mItemId = 0;

    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    uint32_t& GetItemId() override { return mItemId; }
    const uint32_t& GetItemId() const override { return mItemId; }
};

struct RendererInitStruct : public IRendererInitStruct, public DocumentInitStruct
{
    wxWindow* mParent = nullptr;
    int32_t mId = 0;
    wxPoint mPos{0, 0};
    wxSize mSize{0, 0};
    int32_t mStyle = 0;
    bool mReadOnly = false;

    // Both document parts answer with the same fields.
    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    uint32_t& GetItemId() override { return mItemId; }
    const uint32_t& GetItemId() const override { return mItemId; }

    wxWindow*& GetParent() override { return mParent; }
    wxWindow* const& GetParent() const override { return mParent; }
    int32_t& GetId() override { return mId; }
    const int32_t& GetId() const override { return mId; }
    wxPoint& GetPos() override { return mPos; }
    const wxPoint& GetPos() const override { return mPos; }
    wxSize& GetSize() override { return mSize; }
    const wxSize& GetSize() const override { return mSize; }
    int32_t& GetStyle() override { return mStyle; }
    const int32_t& GetStyle() const override { return mStyle; }
    bool& GetReadOnly() override { return mReadOnly; }
    const bool& GetReadOnly() const override { return mReadOnly; }
};

struct ImporterInitStruct : public IImporterInitStruct, public BaseInitStruct
{
    wxWindow* mParentWindow = nullptr;
    uint32_t mParentItemId = 0;

    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    uint32_t& GetParentItemId() override { return mParentItemId; }
    const uint32_t& GetParentItemId() const override { return mParentItemId; }
    wxWindow*& GetParentWindow() override { return mParentWindow; }
    wxWindow* const& GetParentWindow() const override { return mParentWindow; }
};

struct ExporterInitStruct : public IExporterInitStruct, public BaseInitStruct
{
    wxWindow* mParentWindow = nullptr;
    std::vector<uint32_t>* mItemIds = nullptr;

    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    std::vector<uint32_t>*& GetItemIds() override { return mItemIds; }
    std::vector<uint32_t>* const& GetItemIds() const override { return mItemIds; }
    wxWindow*& GetParentWindow() override { return mParentWindow; }
    wxWindow* const& GetParentWindow() const override { return mParentWindow; }
};

struct ExtensionInitStruct : public IExtensionInitStruct, public BaseInitStruct
{
    wxWindow* mMainWindow = nullptr;

    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    wxWindow*& GetMainWindow() override { return mMainWindow; }
    wxWindow* const& GetMainWindow() const override { return mMainWindow; }
};

struct ConfigPageInitStruct : public IConfigPageInitStruct, public BaseInitStruct
{
    wxWindow* mParent = nullptr;
    int32_t mId = 0;

    void Delete() override { delete this; }
    IApplication*& GetApplication() override { return mApplication; }
    IApplication* const& GetApplication() const override { return mApplication; }
    wxWindow*& GetParent() override { return mParent; }
    wxWindow* const& GetParent() const override { return mParent; }
    int32_t& GetId() override { return mId; }
    const int32_t& GetId() const override { return mId; }
};

} // namespace Korvel
