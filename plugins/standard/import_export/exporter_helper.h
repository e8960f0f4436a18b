// The folder exporter's helper: items are read only when they are selected branch roots or lie inside
// their branches.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "helper_base.h"

namespace Korvel
{

class IExporterInitStruct;

class CExporterHelper : public CHelperBase
{
public:
    explicit CExporterHelper(IExporterInitStruct* init);

    // True when the id is a selected root or lies in a root's branch; an empty selection refuses all.
    // An id found inside, and the ids GetChildren and GetBranch return for it, are remembered while the
    // selection and the open file stay the same (an export runs under its modal dialogs), so that an
    // export walks each item's parent chain once at most instead of at every read.
    bool CheckChild(uint32_t itemId) const;
    // Each answers 1052 for an id outside the selection, else the back end's (or the document
    // lookup's) result. ReadItem reads title and attributes, status and data type (mask 14).
    Result ReadItem(uint32_t itemId, IItem& item) const;
    Result GetBranch(uint32_t itemId, std::set<uint32_t>& ids, int32_t statusMask) const;
    Result GetChildren(uint32_t itemId, std::set<uint32_t>& ids, int32_t statusMask) const;
    // The item's document, unloaded.
    Result GetDocument(uint32_t itemId, IDocument*& document) const;

    const std::vector<uint32_t>* GetItemIds() const { return mItemIds; }
    IApplication* GetApplication() const { return mApplication; }

private:
    const std::vector<uint32_t>* mItemIds;
    IApplication* mApplication;
    IPluginManager* mManager;
    mutable std::unordered_set<uint32_t> mInside;
    mutable std::vector<uint32_t> mInsideRoots;
    mutable std::wstring mInsideFile;
};

} // namespace Korvel
