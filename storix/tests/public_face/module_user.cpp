// A stand-in for a plug-in module: it holds the back end only through IDbBackend, makes every object
// through the back end's factory and frees it through its own Delete, as the modules do.
#include <memory>
#include <string>

#include "i_db_backend.h"

using namespace Korvel;

namespace
{
// Hears the events of the back end for the module.
class ModuleSubscriber : public ISubscriber
{
public:
    void DbEvent_OnAddItem(const IItem& item) override { mAdded = item.ItemId_(); }
    void DbEvent_OnAddIcon(uint32_t iconId) override { mIcon = iconId; }
    uint32_t mAdded = 0;
    uint32_t mIcon = 0;
};

template <class T> struct Deleter
{
    void operator()(T* object) const { object->Delete(); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter<T>>;

bool Check(bool condition, const char* what, std::wstring& failures)
{
    if (!condition)
        failures += std::wstring(what, what + std::char_traits<char>::length(what)) + L"; ";
    return condition;
}
} // namespace

// Adds an item under parentId with a title, content and tags, reads it back, stores an icon and
// writes into the content in place; returns what failed ("" when nothing did) and the new item's id.
extern "C" __attribute__((visibility("default"))) void RunAsModule(IDbBackend* db, uint32_t parentId,
                                                                   uint32_t* newId, std::wstring* failures)
{
    ModuleSubscriber subscriber;
    Check(Succeeded(db->AddSubscriber(&subscriber)), "AddSubscriber", *failures);

    Owned<IItem> item(db->CreateItemObject());
    item->ParentId_() = parentId;
    item->KeyText_() = L"from the module";
    item->Tags_() = L"module, work";
    const unsigned char bytes[] = {'a', 'b', 'c'};
    item->Data_().SetData(bytes, 3);
    Check(db->AddItem(*item).mResult == RESULT_OK, "AddItem", *failures);
    *newId = item->ItemId_();
    Check(subscriber.mAdded == item->ItemId_(), "OnAddItem", *failures);

    Owned<IItem> read(db->CreateItemObject());
    Check(db->ReadItem(item->ItemId_(), *read, -1).mResult == RESULT_OK, "ReadItem", *failures);
    Check(read->KeyText_() == L"from the module", "title", *failures);
    Check(read->Data_().GetLength() == 3 && read->Data_().GetData()[2] == 'c', "content", *failures);

    WordSet tags;
    Check(Succeeded(db->GetAllTags(tags)) && tags.count(L"module") == 1, "GetAllTags", *failures);

    Owned<IIcon> icon(db->CreateIconObject());
    icon->GetImage().SetData(bytes, 3);
    Check(db->AddIcon(*icon).mResult == RESULT_OK && subscriber.mIcon == icon->GetIconId(), "AddIcon",
          *failures);

    Owned<IIncrementalBlob> blob(db->CreateIncrementalBlob());
    Check(db->OpenIncrementalBlob(item->ItemId_(), true, *blob).mResult == RESULT_OK, "OpenIncrementalBlob",
          *failures);
    Check(blob->Write("X", 1, 0).mResult == RESULT_OK && blob->Close().mResult == RESULT_OK, "Write",
          *failures);

    // A failure described by the back end's own texts.
    Owned<IResultInfo> info(db->CreateResultInfo());
    Check(info->GetDescription(db->ReadItem(999999, *read, -1)) == L"Object not found.", "GetDescription",
          *failures);

    Check(Succeeded(db->RemoveSubscriber(&subscriber)), "RemoveSubscriber", *failures);
}
