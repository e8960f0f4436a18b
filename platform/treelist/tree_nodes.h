// The node store under the tree-list control: nodes linked to their parent and siblings, so that inserting
// or removing a node anywhere costs the same however many siblings it has, with child and descendant counts
// kept on the way (a recursive count is then a field read). No toolkit types: the control keeps its
// toolkit objects (item data, images) through the opaque fields below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Korvel::TreeList
{

// A colour as 0xRRGGBBAA; `set` is false for a colour that was never given.
struct NodeColour
{
    uint32_t rgba = 0;
    bool set = false;
};

// One cell of a node: the text and the normal image of one column slot (-1: no image).
struct NodeCell
{
    std::wstring text;
    int image = -1;
};

// Images of the main column beside the normal one, in the order of the toolkit's item icon states.
enum class ImageState
{
    Normal = 0,
    Selected = 1,
    Expanded = 2,
    SelectedExpanded = 3
};

struct TreeNode
{
    TreeNode* parent = nullptr;
    TreeNode* prev = nullptr;
    TreeNode* next = nullptr;
    TreeNode* firstChild = nullptr;
    TreeNode* lastChild = nullptr;
    size_t childCount = 0;      // direct children
    size_t descendantCount = 0; // every node below

    // Cells by column slot (a column's slot never changes when other columns are inserted); a slot
    // beyond the vector is an empty cell.
    std::vector<NodeCell> cells;
    int stateImages[3] = {-1, -1, -1}; // Selected, Expanded, SelectedExpanded of the main column
    NodeColour textColour;
    NodeColour backColour;
    void* data = nullptr; // owned: freed through the store's data deleter

    bool expanded = false;
    bool hasChildrenMark = false;    // shows an expander before its children are loaded
    bool hasChildrenUnknown = false; // hasChildrenMark is to be asked for the first time it counts
    bool selected = false;
    bool bold = false;
    bool reference = false;

    // Cached position in the visible rows (see VisibleRows); meaningless outside it.
    size_t row = std::numeric_limits<size_t>::max();

    bool HasExpander() const { return hasChildrenMark || firstChild != nullptr; }
    const NodeCell* Cell(size_t slot) const { return slot < cells.size() ? &cells[slot] : nullptr; }
    NodeCell& CellForWrite(size_t slot);
};

// Owns every node of one tree. The store knows nothing of what is shown; VisibleRows follows it through
// the calls that the control makes around each change.
class TreeNodeStore
{
public:
    using DataDeleter = std::function<void(void*)>;

    explicit TreeNodeStore(DataDeleter deleter = nullptr) : mDeleter(std::move(deleter)) {}
    ~TreeNodeStore();
    TreeNodeStore(const TreeNodeStore&) = delete;
    TreeNodeStore& operator=(const TreeNodeStore&) = delete;

    TreeNode* Root() const { return mRoot; }
    size_t Count() const { return mRoot ? 1 + mRoot->descendantCount : 0; }

    // The root of an empty store; nullptr when there is one already.
    TreeNode* CreateRoot();
    // A new child of parent right after `after` (nullptr: as the first child). `after` must be a child of
    // parent.
    TreeNode* InsertAfter(TreeNode* parent, TreeNode* after);
    TreeNode* Append(TreeNode* parent) { return InsertAfter(parent, parent->lastChild); }
    TreeNode* Prepend(TreeNode* parent) { return InsertAfter(parent, nullptr); }
    // The child at a position (0 = first); past the end appends.
    TreeNode* InsertAt(TreeNode* parent, size_t position);

    // Removes the node with its subtree; `visit` sees every removed node (children before their parent)
    // before it is freed. Removing the root empties the store.
    void Remove(TreeNode* node, const std::function<void(TreeNode*)>& visit = nullptr);
    void RemoveChildren(TreeNode* node, const std::function<void(TreeNode*)>& visit = nullptr);

    void SetData(TreeNode* node, void* data);

    // Depth-first order over every node, expanded or not: the first child, else the next sibling of the
    // node or of its nearest ancestor that has one. nullptr after the last node.
    static TreeNode* Next(const TreeNode* node);
    // Next, but never leaving the subtree of `top`.
    static TreeNode* NextWithin(const TreeNode* node, const TreeNode* top);
    static size_t Level(const TreeNode* node);
    static bool IsInSubtree(const TreeNode* node, const TreeNode* top);

private:
    void FreeSubtree(TreeNode* node, const std::function<void(TreeNode*)>& visit);
    void Unlink(TreeNode* node);

    TreeNode* mRoot = nullptr;
    DataDeleter mDeleter;
};

} // namespace Korvel::TreeList
