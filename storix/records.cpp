/*
 * Copies items attribute by attribute through their accessors, lets items and icons free
 * themselves, and creates the single CSimErrors object on first use.
 */
#include "records.h"

#include <cstring>

#include "logger.h"

namespace Korvel
{

void Item::Assign(const IItem& other)
{
    if (&other == this)
        return;
    ItemId_() = other.ItemId_();
    ParentId_() = other.ParentId_();
    KeyText_() = other.KeyText_();
    Formatting_() = other.Formatting_();
    IconId_() = other.IconId_();
    TimeCreated_() = other.TimeCreated_();
    TimeModified_() = other.TimeModified_();
    Author_() = other.Author_();
    Status_() = other.Status_();
    DataType_() = other.DataType_();
    Data_().SetData(other.Data_().GetData(), other.Data_().GetLength());
    Tags_() = other.Tags_();
    FullText_() = other.FullText_();
    HasChildren_() = other.HasChildren_();
    SeqNumber_() = other.SeqNumber_();
    // Copied as it stands, whereas FromSqliteResult sets it to the item's own id.
    LoadedId_() = other.LoadedId_();
    IsTemplate_() = other.IsTemplate_();
    SortingOrder_() = other.SortingOrder_();
}

void Item::Delete()
{
    KV_DETAIL_ENTRY("Korvel::Item::Delete");
    // Needs an object made with new; an Item held by value would be destroyed a second time at the
    // end of its scope.
    delete this;
}

void Icon::Delete()
{
    KV_DETAIL_ENTRY("Korvel::Icon::Delete");
    delete this;
}

CSimErrors* CSimErrors::mInstance = nullptr;

CSimErrors& CSimErrors::Instance()
{
    if (!mInstance)
        mInstance = new CSimErrors();
    return *mInstance;
}

} // namespace Korvel
