// The node store: sibling order for every way of inserting, depth-first order over collapsed branches, and
// the counts and data ownership that removal must keep right.
#include "tree_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvel::TreeList
{
namespace
{

// Joins the first cell of each direct child by following the next links, so an expected string
// such as "abc" spells the sibling order. A child without a cell makes at(0) throw.
std::wstring Names(const TreeNode* parent)
{
    std::wstring out;
    for (const TreeNode* c = parent->firstChild; c; c = c->next)
        out += c->cells.at(0).text;
    return out;
}

// Returns the node it was given, so a test can create, name and keep a node in one expression. The
// node must not be null.
TreeNode* Named(TreeNode* node, const wchar_t* name)
{
    node->CellForWrite(0).text = name;
    return node;
}

struct InsertCase
{
    const char* what;
    std::vector<int> positions; // each new node's position among the children at its insertion, -1 = append
    std::wstring expected;
};

class TreeNodesInsertOrder : public ::testing::TestWithParam<InsertCase>
{
};

TEST_P(TreeNodesInsertOrder, ChildrenEndInTheExpectedOrderWithLinksBothWays)
{
    const InsertCase& c = GetParam();
    TreeNodeStore store;
    TreeNode* root = store.CreateRoot();
    wchar_t name = L'a';
    for (int position : c.positions)
    {
        // The sign is tested before the cast, because -1 as a size_t would turn into a huge
        // position.
        TreeNode* node =
            position < 0 ? store.Append(root) : store.InsertAt(root, static_cast<size_t>(position));
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid throughout the call.
        Named(node, std::wstring(1, name++).c_str());
    }
    EXPECT_EQ(Names(root), c.expected) << c.what;
    // The backward links tell the same order.
    std::wstring backwards;
    // Walking from last to first and inserting at the front gives forward order again, so the same
    // expected string serves both directions.
    for (const TreeNode* n = root->lastChild; n; n = n->prev)
        backwards.insert(backwards.begin(), n->cells[0].text[0]);
    EXPECT_EQ(backwards, c.expected);
    // Every node hangs directly under the root, so both counts must equal the number of
    // insertions.
    EXPECT_EQ(root->childCount, c.expected.size());
    EXPECT_EQ(root->descendantCount, c.expected.size());
}

// Traced for "into the middle": two appends give "ab", c at position 1 gives "acb", and d at 2
// gives "acdb". In the last case position 7 comes when there is only one child.
INSTANTIATE_TEST_SUITE_P(Cases, TreeNodesInsertOrder,
                         ::testing::Values(InsertCase{"appends", {-1, -1, -1}, L"abc"},
                                           InsertCase{"prepends", {0, 0, 0}, L"cba"},
                                           InsertCase{"into the middle", {-1, -1, 1, 2}, L"acdb"},
                                           InsertCase{"past the end appends", {-1, 7, 9}, L"abc"}));

TEST(TreeNodes, InsertAfterPlacesRightAfterTheSiblingAndFirstWithoutOne)
{
    TreeNodeStore store;
    TreeNode* root = store.CreateRoot();
    TreeNode* a = Named(store.Append(root), L"a");
    Named(store.Append(root), L"c");
    Named(store.InsertAfter(root, a), L"b");
    Named(store.InsertAfter(root, nullptr), L"0");
    EXPECT_EQ(Names(root), L"0abc");
    EXPECT_EQ(store.CreateRoot(), nullptr) << "a store has one root";
}

TEST(TreeNodes, NextWalksDepthFirstThroughCollapsedBranches)
{
    TreeNodeStore store;
    TreeNode* root = Named(store.CreateRoot(), L"r");
    TreeNode* a = Named(store.Append(root), L"a");
    TreeNode* a1 = Named(store.Append(a), L"1");
    Named(store.Append(a1), L"x");
    Named(store.Append(a), L"2");
    Named(store.Append(root), L"b");
    // nothing is expanded: the walk does not care
    std::wstring order;
    for (const TreeNode* n = root; n; n = TreeNodeStore::Next(n))
        order += n->cells[0].text;
    EXPECT_EQ(order, L"ra1x2b");
    // The first child of a1 is x, the last node of that branch; an unbounded Next would go on to
    // "2".
    EXPECT_EQ(TreeNodeStore::NextWithin(a1->firstChild, a1), nullptr) << "the walk stays inside the subtree";
    // Levels count from 0 at the root: r 0, a 1, "1" 2, x 3.
    EXPECT_EQ(TreeNodeStore::Level(a1->firstChild), 3u);
    EXPECT_EQ(root->descendantCount, 5u);
    EXPECT_EQ(a->descendantCount, 3u);
    EXPECT_EQ(a->childCount, 2u);
}

TEST(TreeNodes, RemovingABranchFreesItsDataAndFixesEveryAncestorsCount)
{
    // Declared before the store because the callback holds a reference to it and must not outlive
    // it.
    std::vector<int> freed;
    TreeNodeStore store(
        [&](void* data)
        {
            freed.push_back(*static_cast<int*>(data));
            delete static_cast<int*>(data);
        });
    TreeNode* root = store.CreateRoot();
    TreeNode* a = store.Append(root);
    TreeNode* b = store.Append(a);
    TreeNode* c = store.Append(b);
    TreeNode* d = store.Append(b);
    store.Append(root);
    store.SetData(c, new int(3));
    store.SetData(d, new int(4));
    store.SetData(b, new int(2));
    std::vector<TreeNode*> visited;
    store.Remove(b, [&](TreeNode* n) { visited.push_back(n); });
    EXPECT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited.back(), b) << "children go before their parent";
    // The data goes in the same order as the nodes: c, then d, then their parent b.
    EXPECT_EQ(freed, (std::vector<int>{3, 4, 2}));
    EXPECT_EQ(a->childCount, 0u);
    EXPECT_EQ(a->descendantCount, 0u);
    // The root had five descendants; b and its two children leave, so a and its sibling remain.
    EXPECT_EQ(root->descendantCount, 2u);
    EXPECT_EQ(a->firstChild, nullptr);
    EXPECT_EQ(store.Count(), 3u);
}

TEST(TreeNodes, ReplacingDataFreesTheOldAndRemovingTheRootEmptiesTheStore)
{
    int deleted = 0;
    {
        TreeNodeStore store(
            [&](void* data)
            {
                ++deleted;
                delete static_cast<int*>(data);
            });
        TreeNode* root = store.CreateRoot();
        store.SetData(root, new int(1));
        store.SetData(root, new int(2));
        EXPECT_EQ(deleted, 1);
        TreeNode* child = store.Append(root);
        store.SetData(child, new int(3));
        store.Remove(root);
        EXPECT_EQ(store.Root(), nullptr);
        EXPECT_EQ(store.Count(), 0u);
        // One from the replacement, plus the root's second value and the child's.
        EXPECT_EQ(deleted, 3);
        // An emptied store accepts a new root; this last value is left for the destructor to free.
        store.SetData(store.Append(store.CreateRoot()), new int(4));
    }
    EXPECT_EQ(deleted, 4) << "the store frees what is left when it goes";
}

TEST(TreeNodes, ABranchTooDeepForTheStackIsRemoved)
{
    TreeNodeStore store;
    TreeNode* node = store.CreateRoot();
    // Each pass appends under the node just made, giving a single chain 20000 levels deep, where
    // one nested call per level could exhaust the stack.
    for (int i = 0; i < 20000; ++i)
        node = store.Append(node);
    EXPECT_EQ(store.Count(), 20001u);
    store.Remove(store.Root()->firstChild);
    EXPECT_EQ(store.Count(), 1u);
}

} // namespace
} // namespace Korvel::TreeList
