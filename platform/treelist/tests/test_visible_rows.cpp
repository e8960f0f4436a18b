// The visible-row index against a plain walk of the tree: after any sequence of inserts, removals,
// expansions and collapses the rows and each node's row must be what a fresh walk gives, and the cheap
// cases (appending at the end, changes in collapsed branches) must not make the index stale.
#include "visible_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Korvel::TreeList
{
namespace
{

bool OpenForRows(const TreeNode* node, const TreeNode* root, bool hideRoot)
{
    return node->expanded || (hideRoot && node == root);
}

void Walk(TreeNode* node, const TreeNode* root, bool hideRoot, std::vector<TreeNode*>& out)
{
    if (node != root || !hideRoot)
        out.push_back(node);
    if (!OpenForRows(node, root, hideRoot))
        return;
    for (TreeNode* c = node->firstChild; c; c = c->next)
        Walk(c, root, hideRoot, out);
}

std::vector<TreeNode*> Expected(TreeNodeStore& store, bool hideRoot)
{
    std::vector<TreeNode*> out;
    if (store.Root())
        Walk(store.Root(), store.Root(), hideRoot, out);
    return out;
}

void ExpectMatches(TreeNodeStore& store, VisibleRows& rows, bool hideRoot)
{
    const std::vector<TreeNode*> expected = Expected(store, hideRoot);
    ASSERT_EQ(rows.Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(rows.At(i), expected[i]) << "row " << i;
        ASSERT_EQ(rows.RowOf(expected[i]), i);
    }
}

std::vector<TreeNode*> AllNodes(TreeNodeStore& store)
{
    std::vector<TreeNode*> all;
    for (TreeNode* n = store.Root(); n; n = TreeNodeStore::Next(n))
        all.push_back(n);
    return all;
}

class VisibleRowsRandom : public ::testing::TestWithParam<bool>
{
};

TEST_P(VisibleRowsRandom, RowsMatchAFreshWalkAfterEveryChange)
{
    const bool hideRoot = GetParam();
    TreeNodeStore store;
    VisibleRows rows;
    TreeNode* root = store.CreateRoot();
    root->expanded = true;
    rows.SetRoot(root, hideRoot);
    std::mt19937 random(20261219);
    for (int step = 0; step < 4000; ++step)
    {
        std::vector<TreeNode*> all = AllNodes(store);
        TreeNode* node = all[random() % all.size()];
        switch (random() % 6)
        {
        case 0:
        case 1:
        {
            TreeNode* after = node->childCount ? (random() % 2 ? node->lastChild : nullptr) : nullptr;
            rows.Inserted(store.InsertAfter(node, after));
            break;
        }
        case 2:
            if (node != root && random() % 3 == 0)
            {
                rows.Removing(node);
                store.Remove(node);
            }
            break;
        case 3:
        case 4:
            if (!node->expanded)
            {
                node->expanded = true;
                rows.Expanded(node);
            }
            break;
        default:
            if (node->expanded && node != root)
            {
                rows.Collapsing(node);
                node->expanded = false;
            }
            break;
        }
        // Ask only now and then, so that changes pile up between rebuilds as they do between paints.
        if (step % 7 == 0)
            ExpectMatches(store, rows, hideRoot);
    }
    ExpectMatches(store, rows, hideRoot);
}

INSTANTIATE_TEST_SUITE_P(RootShownOrHidden, VisibleRowsRandom, ::testing::Values(false, true));

TEST(VisibleRows, AppendingAtTheEndAndChangesInCollapsedBranchesKeepTheIndexCurrent)
{
    TreeNodeStore store;
    VisibleRows rows;
    TreeNode* root = store.CreateRoot();
    rows.SetRoot(root, true);
    std::vector<TreeNode*> top;
    for (int i = 0; i < 1000; ++i)
    {
        top.push_back(store.Append(root));
        rows.Inserted(top.back());
        ASSERT_TRUE(rows.IsCurrent());
    }
    // children under a collapsed node are no rows
    for (int i = 0; i < 100; ++i)
        rows.Inserted(store.Append(top[3]));
    EXPECT_TRUE(rows.IsCurrent());
    EXPECT_EQ(rows.Count(), 1000u);
    // expanding the last node appends its rows; collapsing it again cuts them off
    for (int i = 0; i < 10; ++i)
        rows.Inserted(store.Append(top.back()));
    top.back()->expanded = true;
    rows.Expanded(top.back());
    EXPECT_TRUE(rows.IsCurrent());
    EXPECT_EQ(rows.Count(), 1010u);
    rows.Collapsing(top.back());
    top.back()->expanded = false;
    EXPECT_TRUE(rows.IsCurrent());
    rows.Removing(top.back());
    store.Remove(top.back());
    EXPECT_TRUE(rows.IsCurrent());
    EXPECT_EQ(rows.Count(), 999u);
    // a change in the middle makes the rows after it stale, and the next question rebuilds them
    top[3]->expanded = true;
    rows.Expanded(top[3]);
    EXPECT_FALSE(rows.IsCurrent());
    EXPECT_EQ(rows.RowOf(top[4]), 104u) << "four rows, then the hundred children of the fourth";
    EXPECT_TRUE(rows.IsCurrent());
}

TEST(VisibleRows, NodesUnderACollapsedAncestorOrOutsideTheTreeHaveNoRow)
{
    TreeNodeStore store;
    VisibleRows rows;
    TreeNode* root = store.CreateRoot();
    rows.SetRoot(root, false);
    TreeNode* a = store.Append(root);
    rows.Inserted(a);
    EXPECT_EQ(rows.Count(), 1u) << "a collapsed root shows only itself";
    EXPECT_EQ(rows.RowOf(a), VisibleRows::npos);
    root->expanded = true;
    rows.Expanded(root);
    EXPECT_EQ(rows.RowOf(a), 1u);
    TreeNodeStore other;
    EXPECT_EQ(rows.RowOf(other.CreateRoot()), VisibleRows::npos);
    rows.SetHideRoot(true);
    EXPECT_EQ(rows.RowOf(a), 0u);
    EXPECT_EQ(rows.RowOf(root), VisibleRows::npos);
}

} // namespace
} // namespace Korvel::TreeList
