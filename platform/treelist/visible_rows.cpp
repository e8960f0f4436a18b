#include "visible_rows.h"

namespace Korvel::TreeList
{

void VisibleRows::SetRoot(TreeNode* root, bool hideRoot)
{
    mRoot = root;
    mHideRoot = hideRoot;
    mRows.clear();
    StaleFrom(0);
    Update();
}

void VisibleRows::SetHideRoot(bool hideRoot)
{
    if (hideRoot == mHideRoot)
        return;
    mHideRoot = hideRoot;
    StaleFrom(0);
}

bool VisibleRows::ShowsChildren(const TreeNode* node) const
{
    return node->expanded || (mHideRoot && node == mRoot);
}

bool VisibleRows::IsShown(const TreeNode* node) const
{
    if (!mRoot || !node)
        return false;
    if (node == mRoot)
        return !mHideRoot;
    for (const TreeNode* up = node->parent; up; up = up->parent)
    {
        if (!ShowsChildren(up))
            return false;
        if (up == mRoot)
            return true;
    }
    return false; // not under this root
}

const TreeNode* VisibleRows::Successor(const TreeNode* node) const
{
    for (const TreeNode* up = node; up && up != mRoot; up = up->parent)
    {
        if (up->next)
            return up->next;
    }
    return nullptr;
}

TreeNode* VisibleRows::NextShown(const TreeNode* node) const
{
    if (node->firstChild && ShowsChildren(node))
        return node->firstChild;
    return const_cast<TreeNode*>(Successor(node));
}

void VisibleRows::Inserted(TreeNode* node)
{
    if (!IsShown(node))
        return;
    const TreeNode* successor = Successor(node);
    if (!successor)
    {
        // The new row is the last one: when the array is current it simply grows.
        if (IsCurrent())
        {
            node->row = mRows.size();
            mRows.push_back(node);
            Current();
            if (node->firstChild && ShowsChildren(node))
                AppendShownSubtree(node);
        }
        return;
    }
    // The new row takes the successor's place; when the successor lies in the stale part already, so
    // does the new row.
    if (HasValidRow(successor))
        StaleFrom(successor->row);
}

void VisibleRows::Removing(TreeNode* node)
{
    if (!IsShown(node) || !HasValidRow(node))
        return;
    if (!Successor(node))
    {
        // The subtree is the tail of the rows: cut it off, the rows before stay current.
        mRows.resize(node->row);
        Current();
        return;
    }
    StaleFrom(node->row);
}

void VisibleRows::Expanded(TreeNode* node)
{
    if (node == mRoot && mHideRoot)
        return; // its children were rows already
    if (!node->firstChild || !IsShown(node) || !HasValidRow(node))
        return;
    if (!Successor(node) && IsCurrent())
    {
        AppendShownSubtree(node);
        return;
    }
    StaleFrom(node->row + 1);
}

void VisibleRows::Collapsing(TreeNode* node)
{
    if (!node->firstChild || !node->expanded || !IsShown(node) || !HasValidRow(node))
        return;
    if (!Successor(node))
    {
        mRows.resize(node->row + 1);
        Current();
        return;
    }
    StaleFrom(node->row + 1);
}

void VisibleRows::AppendShownSubtree(TreeNode* node)
{
    // Rows of the node's subtree below the node itself; nothing follows the subtree.
    for (TreeNode* row = NextShown(node); row; row = NextShown(row))
    {
        row->row = mRows.size();
        mRows.push_back(row);
    }
    Current();
}

void VisibleRows::Update()
{
    if (IsCurrent())
        return;
    mRows.resize(mValid);
    TreeNode* row = nullptr;
    if (mValid > 0)
        row = NextShown(mRows[mValid - 1]);
    else if (mRoot)
        row = mHideRoot ? mRoot->firstChild : mRoot;
    for (; row; row = NextShown(row))
    {
        row->row = mRows.size();
        mRows.push_back(row);
    }
    Current();
}

size_t VisibleRows::Count()
{
    Update();
    return mRows.size();
}

TreeNode* VisibleRows::At(size_t row)
{
    Update();
    return row < mRows.size() ? mRows[row] : nullptr;
}

size_t VisibleRows::RowOf(const TreeNode* node)
{
    if (!node || !IsShown(node))
        return npos;
    Update();
    return HasValidRow(node) ? node->row : npos;
}

} // namespace Korvel::TreeList
