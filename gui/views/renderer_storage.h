// The item view's map from item id to the renderer it made for the item. Every renderer the notebook
// makes is entered here and stays until the notebook closes it; a parked renderer (one no tab shows) is
// found again here, and the save-all dialog and the main window reach every open renderer through it.
// It does not own the renderer windows: the notebook destroys them, or they go with their parents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace Korvel
{

class IRenderer;
class IDbBackend;

struct RendererEntry
{
    uint32_t iid = 0;
    IRenderer* renderer = nullptr;
    // The page selected when the renderer was stored; for the log only.
    int tab = -1;
};

class CRendererStorage
{
public:
    using Map = std::map<uint32_t, RendererEntry>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    // An id already stored keeps its first entry (logged as a failed assertion).
    void Add(const RendererEntry& irt);
    // A position from Find or from iterating; NotFound is refused.
    void Remove(iterator i);
    iterator Find(uint32_t iid) { return mMap.find(iid); }
    iterator NotFound() { return mMap.end(); }

    iterator begin() { return mMap.begin(); }
    iterator end() { return mMap.end(); }
    const_iterator begin() const { return mMap.begin(); }
    const_iterator end() const { return mMap.end(); }
    size_t size() const { return mMap.size(); }
    bool empty() const { return mMap.empty(); }

    // In test mode: the titles of the stored items, one a line in ascending id ("Error" for an item that
    // cannot be read), into the opened-items connection file.
    void Dump(IDbBackend* db);

private:
    Map mMap;
};

} // namespace Korvel
