// The rows that the tree-list control shows: its nodes whose ancestors are all expanded, in depth-first
// order, as an array, so that painting, hit tests and scrolling find a row's node and a node's row at once.
//
// The array is kept lazily: the control reports each change (a node inserted, about to be removed,
// expanded, about to be collapsed) and the array is only marked stale from the first row that the change
// can move; the next question rebuilds it from there. Appending after the last row and changes inside
// collapsed branches cost nothing; a batch of changes costs one rebuild of the rows after the first of
// them, however many rows the batch touched.
#pragma once

#include <cstddef>
#include <vector>

#include "tree_nodes.h"

namespace Korvel::TreeList
{

class VisibleRows
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // A hidden root is not a row, and its children show whether or not it is marked expanded.
    void SetRoot(TreeNode* root, bool hideRoot);
    void SetHideRoot(bool hideRoot);
    bool HidesRoot() const { return mHideRoot; }

    // Whether the node is a row: the root unless hidden, any other node whose ancestors all show
    // their children.
    bool IsShown(const TreeNode* node) const;
    // Whether the node's children are rows when the node is.
    bool ShowsChildren(const TreeNode* node) const;

    // Changes, reported by the control: after a node was inserted; before a node is removed (with its
    // subtree); after a node was marked expanded; before a node is marked collapsed.
    void Inserted(TreeNode* node);
    void Removing(TreeNode* node);
    void Expanded(TreeNode* node);
    void Collapsing(TreeNode* node);
    // Everything stale (the root went, or the whole shape changed).
    void Invalidate() { StaleFrom(0); }

    size_t Count();
    TreeNode* At(size_t row);
    // The row of a node, npos when the node is not shown.
    size_t RowOf(const TreeNode* node);

    // The node shown after the node's subtree, in the order of rows (nullptr: nothing follows).
    const TreeNode* Successor(const TreeNode* node) const;
    // The next row after a node's own row, without the array.
    TreeNode* NextShown(const TreeNode* node) const;

    // For tests: whether the array is current without a rebuild.
    bool IsCurrent() const { return !mStale; }

private:
    void Update();
    bool HasValidRow(const TreeNode* node) const { return node->row < mValid && mRows[node->row] == node; }
    void StaleFrom(size_t row)
    {
        if (row < mValid)
            mValid = row;
        mStale = true;
    }
    void Current()
    {
        mValid = mRows.size();
        mStale = false;
    }
    void AppendShownSubtree(TreeNode* node);

    TreeNode* mRoot = nullptr;
    bool mHideRoot = false;
    std::vector<TreeNode*> mRows;
    size_t mValid = 0;  // rows before this index are current
    bool mStale = true; // rows from mValid on must be rebuilt
};

} // namespace Korvel::TreeList
