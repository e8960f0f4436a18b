/*
 * Builds and takes apart a tree of heap-allocated nodes linked to parent, siblings and first and
 * last child. Insertions end in InsertAfter, which links the node and raises the counts of its
 * ancestors; removals go through Unlink, which lowers them, and then FreeSubtree. The static
 * walkers read only the links, so they need no store.
 */
#include "tree_nodes.h"

namespace Korvel::TreeList
{

NodeCell& TreeNode::CellForWrite(size_t slot)
{
    // Slot 3 in a vector of one cell grows it to four, with empty cells between. Growing may move
    // the cells, so references returned earlier must not be kept.
    if (slot >= cells.size())
        cells.resize(slot + 1);
    return cells[slot];
}

TreeNodeStore::~TreeNodeStore()
{
    if (mRoot)
        Remove(mRoot);
}

TreeNode* TreeNodeStore::CreateRoot()
{
    if (mRoot)
        return nullptr;
    mRoot = new TreeNode;
    return mRoot;
}

TreeNode* TreeNodeStore::InsertAfter(TreeNode* parent, TreeNode* after)
{
    auto* node = new TreeNode;
    node->parent = parent;
    node->prev = after;
    node->next = after ? after->next : parent->firstChild;
    if (node->prev)
        node->prev->next = node;
    else
        parent->firstChild = node;
    if (node->next)
        node->next->prev = node;
    else
        parent->lastChild = node;
    ++parent->childCount;
    for (TreeNode* up = parent; up; up = up->parent)
        ++up->descendantCount;
    return node;
}

TreeNode* TreeNodeStore::InsertAt(TreeNode* parent, size_t position)
{
    // A position equal to childCount appends too, so the loop below stays inside the list.
    // Position 0 leaves `before` at the first child, whose null prev makes InsertAfter prepend.
    if (position >= parent->childCount)
        return Append(parent);
    TreeNode* before = parent->firstChild;
    for (size_t i = 0; i < position; ++i)
        before = before->next;
    return InsertAfter(parent, before->prev);
}

void TreeNodeStore::Unlink(TreeNode* node)
{
    TreeNode* parent = node->parent;
    if (!parent)
        return;
    if (node->prev)
        node->prev->next = node->next;
    else
        parent->firstChild = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        parent->lastChild = node->prev;
    --parent->childCount;
    // The node's own counts stay as they are, since its subtree goes with it.
    const size_t removed = 1 + node->descendantCount;
    for (TreeNode* up = parent; up; up = up->parent)
        up->descendantCount -= removed;
}

void TreeNodeStore::FreeSubtree(TreeNode* node, const std::function<void(TreeNode*)>& visit)
{
    // Iterative post-order walk: a branch deep enough to overflow the stack must still go.
    TreeNode* current = node;
    while (current)
    {
        while (current->firstChild)
            current = current->firstChild;
        TreeNode* done = current;
        // Unlink leaves the start node's `next` set, so this test must come first, or the walk
        // would go on into its siblings.
        if (done == node)
            current = nullptr;
        else if (done->next)
            current = done->next;
        else
            current = done->parent;
        // Detach from the parent's list so the parent is seen as a leaf when the walk comes back to it.
        if (done->parent)
            done->parent->firstChild = done->next;
        // The children are freed by now and firstChild is null, but data is still there, as the
        // deleter runs after the visit.
        if (visit)
            visit(done);
        if (done->data && mDeleter)
            mDeleter(done->data);
        delete done;
    }
}

void TreeNodeStore::Remove(TreeNode* node, const std::function<void(TreeNode*)>& visit)
{
    if (!node)
        return;
    Unlink(node);
    // The unlinked node still names its old parent; keep the walk from touching that parent's list.
    node->parent = nullptr;
    FreeSubtree(node, visit);
    if (node == mRoot)
        mRoot = nullptr;
}

void TreeNodeStore::RemoveChildren(TreeNode* node, const std::function<void(TreeNode*)>& visit)
{
    while (node->firstChild)
        Remove(node->firstChild, visit);
}

void TreeNodeStore::SetData(TreeNode* node, void* data)
{
    // Setting the same pointer again must not free it.
    if (node->data && node->data != data && mDeleter)
        mDeleter(node->data);
    node->data = data;
}

TreeNode* TreeNodeStore::Next(const TreeNode* node)
{
    return NextWithin(node, nullptr);
}

TreeNode* TreeNodeStore::NextWithin(const TreeNode* node, const TreeNode* top)
{
    if (node->firstChild)
        return node->firstChild;
    // The climb stops at `top` before looking at its siblings; a null `top` lets it go up to the
    // root.
    for (const TreeNode* up = node; up && up != top; up = up->parent)
    {
        if (up->next)
            return up->next;
    }
    return nullptr;
}

size_t TreeNodeStore::Level(const TreeNode* node)
{
    size_t level = 0;
    for (const TreeNode* up = node->parent; up; up = up->parent)
        ++level;
    return level;
}

bool TreeNodeStore::IsInSubtree(const TreeNode* node, const TreeNode* top)
{
    for (const TreeNode* up = node; up; up = up->parent)
    {
        if (up == top)
            return true;
    }
    return false;
}

} // namespace Korvel::TreeList
