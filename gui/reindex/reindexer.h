// Rebuilding the full-text index of every item of the open database on request: after the user's
// confirmation each item's title is written again (which renews its index row) and the document of the
// item's data type rebuilds its full text, under a progress dialog whose Cancel stops the run after the
// current item. The whole run happens inside the constructor, on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "results.h"

class wxString;
class wxWindow;

namespace Korvel
{

class CDbBackend;
class CProgressDialog_Imp;
class IDocument;
class IDocumentInitStruct;

class CReindexer
{
public:
    // Asks, and on OK runs Reindex before it returns.
    explicit CReindexer(wxWindow* parent);
    ~CReindexer();
    CReindexer(const CReindexer&) = delete;
    CReindexer& operator=(const CReindexer&) = delete;

    // Tests put their own documents in place of the modules' (null: the plug-in manager's again).
    using DocumentFactory = std::function<IDocument*(const wxString& dataType, IDocumentInitStruct* init)>;
    static void SetDocumentFactory(DocumentFactory factory);

private:
    void Reindex();
    // False stops the run.
    bool ReindexItem(uint32_t itemId);
    Result GetDocument(uint32_t itemId, IDocument*& document);

    wxWindow* mParent;
    CDbBackend* mDb;
    std::set<uint32_t> mItemIds;
    std::unique_ptr<CProgressDialog_Imp> mProgress;
    int mCount = 0;
};

} // namespace Korvel
