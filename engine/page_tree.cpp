// The weight-balanced tree inside a page. Insertion rebalances with at most
// one single rotation per level on the way back up; removal replaces a node
// by its in-order neighbour from the heavier side. Both are recursive over
// the tree's height, which stays logarithmic in the page's entry count (a
// page holds at most a few hundred entries).
#include "page_tree.h"

#include "format.h"
#include "os_file.h"

namespace zvl {

namespace {

inline void SetParent(Entry* child, Entry* parent, const Entry* s) {
    if (child != s) child->parent = parent;
}

inline void Recount(Entry* c) { c->subtreeCount = c->left->subtreeCount + c->right->subtreeCount + 1; }

Entry* RotateLeft(Entry* c, Entry* s) {
    Entry* x = c->right;
    c->right = x->left;
    SetParent(c->right, c, s);
    x->left = c;
    c->parent = x;
    Recount(c);
    Recount(x);
    return x;
}

Entry* RotateRight(Entry* c, Entry* s) {
    Entry* x = c->left;
    c->left = x->right;
    SetParent(c->left, c, s);
    x->right = c;
    c->parent = x;
    Recount(c);
    Recount(x);
    return x;
}

Entry* Rebalance(Entry* c, Entry* s) {
    uint32_t l = c->left->subtreeCount, r = c->right->subtreeCount;
    if (r > l && r - l > c->right->left->subtreeCount) return RotateLeft(c, s);
    if (l > r && l - r > c->left->right->subtreeCount) return RotateRight(c, s);
    Recount(c);
    return c;
}

Entry* Insert(Entry* c, Entry* e, Entry* s) {
    if (c == s) {
        e->left = e->right = s;
        e->subtreeCount = 1;
        return e;
    }
    int cmp = CompareKeys(e, c);
    if (cmp == 0) InternalError(check::kDuplicateKey);
    if (cmp < 0) {
        c->left = Insert(c->left, e, s);
        c->left->parent = c;
    } else {
        c->right = Insert(c->right, e, s);
        c->right->parent = c;
    }
    return Rebalance(c, s);
}

// Insert when e's key is above every key under c: the descent goes right at
// every level, so no key needs comparing on the way.
Entry* Append(Entry* c, Entry* e, Entry* s) {
    if (c == s) {
        e->left = e->right = s;
        e->subtreeCount = 1;
        return e;
    }
    c->right = Append(c->right, e, s);
    c->right->parent = c;
    return Rebalance(c, s);
}

// Unlinks the extreme entry of top's subtree on one side (top's child on that
// side is not empty), giving its inner child to its parent.
Entry* DetachRightmost(Entry* top, Entry* s) {
    Entry* r = top->right;
    while (r->right != s) r = r->right;
    Entry* p = r->parent;
    if (p->right == r) p->right = r->left; else p->left = r->left;
    SetParent(r->left, p, s);
    for (Entry* q = p;; q = q->parent) {
        --q->subtreeCount;
        if (q == top) break;
    }
    return r;
}

Entry* DetachLeftmost(Entry* top, Entry* s) {
    Entry* r = top->left;
    while (r->left != s) r = r->left;
    Entry* p = r->parent;
    if (p->left == r) p->left = r->right; else p->right = r->right;
    SetParent(r->right, p, s);
    for (Entry* q = p;; q = q->parent) {
        --q->subtreeCount;
        if (q == top) break;
    }
    return r;
}

Entry* RemoveSubtreeRoot(Entry* x, Entry* s) {
    bool bigIsLeft = x->left->subtreeCount > x->right->subtreeCount;
    Entry* big = bigIsLeft ? x->left : x->right;
    Entry* small = bigIsLeft ? x->right : x->left;
    if (small == s) return big;
    Entry* r;
    if (bigIsLeft) {
        if (big->right != s) {
            r = DetachRightmost(big, s);
            r->left = big;
            big->parent = r;
        } else {
            r = big;
        }
        r->right = small;
    } else {
        if (big->left != s) {
            r = DetachLeftmost(big, s);
            r->right = big;
            big->parent = r;
        } else {
            r = big;
        }
        r->left = small;
    }
    small->parent = r;
    Recount(r);
    return r;
}

Entry* Remove(Entry* c, Entry* e, Entry* s) {
    if (c == s) InternalError(check::kEntryNotInPage);
    if (c == e) return RemoveSubtreeRoot(c, s);
    int cmp = CompareKeys(e, c);
    if (cmp == 0) InternalError(check::kEntryNotInPage);  // an equal key, but not this object
    if (cmp < 0) {
        c->left = Remove(c->left, e, s);
        SetParent(c->left, c, s);
    } else {
        c->right = Remove(c->right, e, s);
        SetParent(c->right, c, s);
    }
    Recount(c);
    return c;
}

Entry* Build(Entry* const* sorted, size_t n, Entry* s) {
    if (n == 0) return s;
    size_t mid = n / 2;
    Entry* root = sorted[mid];
    root->left = Build(sorted, mid, s);
    root->right = Build(sorted + mid + 1, n - mid - 1, s);
    SetParent(root->left, root, s);
    SetParent(root->right, root, s);
    root->subtreeCount = static_cast<uint32_t>(n);
    return root;
}

}  // namespace

void InitSentinel(Entry* sentinel) {
    sentinel->left = sentinel->right = sentinel;
    sentinel->parent = nullptr;
    sentinel->child = 0;
    sentinel->subtreeCount = 0;
    sentinel->totalLength = 0;
    sentinel->keyLength = 0;
    sentinel->blockOffset = 0;
}

Entry* InsertBalanced(Entry* root, Entry* e, Entry* sentinel) {
    Entry* r = Insert(root, e, sentinel);
    r->parent = nullptr;
    return r;
}

// The left subtree by recursion, the right one by the loop, so the depth of
// the recursion is at most the tree's height.
void AppendInOrder(Entry* e, const Entry* sentinel, std::vector<Entry*>& out) {
    while (e != sentinel) {
        AppendInOrder(e->left, sentinel, out);
        out.push_back(e);
        e = e->right;
    }
}

Entry* AppendBalanced(Entry* root, Entry* e, Entry* sentinel) {
    Entry* r = Append(root, e, sentinel);
    r->parent = nullptr;
    return r;
}

Entry* RemoveFromTree(Entry* root, Entry* e, Entry* sentinel) {
    Entry* r = Remove(root, e, sentinel);
    SetParent(r, nullptr, sentinel);
    // The removed entry leaves the page: it is free-standing again.
    e->left = e->right = e->parent = nullptr;
    e->subtreeCount = 0;
    return r;
}

Entry* BuildTree(Entry* const* sorted, size_t n, Entry* sentinel) {
    Entry* r = Build(sorted, n, sentinel);
    SetParent(r, nullptr, sentinel);
    return r;
}

Entry* FloorEntry(Entry* root, const Entry* k, const Entry* s) {
    Entry* best = nullptr;
    for (Entry* c = root; c != s;) {
        if (CompareKeys(c, k) <= 0) {
            best = c;
            c = c->right;
        } else {
            c = c->left;
        }
    }
    return best;
}

Entry* LowerEntry(Entry* root, const Entry* k, const Entry* s) {
    Entry* best = nullptr;
    for (Entry* c = root; c != s;) {
        if (CompareKeys(c, k) < 0) {
            best = c;
            c = c->right;
        } else {
            c = c->left;
        }
    }
    return best;
}

Entry* HigherEntry(Entry* root, const Entry* k, const Entry* s) {
    Entry* best = nullptr;
    for (Entry* c = root; c != s;) {
        if (CompareKeys(c, k) > 0) {
            best = c;
            c = c->left;
        } else {
            c = c->right;
        }
    }
    return best;
}

Entry* FirstEntry(Entry* root, const Entry* s) {
    if (root == s) return nullptr;
    while (root->left != s) root = root->left;
    return root;
}

Entry* LastEntry(Entry* root, const Entry* s) {
    if (root == s) return nullptr;
    while (root->right != s) root = root->right;
    return root;
}

Entry* EntryAfterInPage(Entry* e, const Entry* s) {
    if (e->right != s) {
        Entry* c = e->right;
        while (c->left != s) c = c->left;
        return c;
    }
    Entry* p = e->parent;
    while (p != nullptr && e == p->right) {
        e = p;
        p = p->parent;
    }
    return p;
}

Entry* EntryBeforeInPage(Entry* e, const Entry* s) {
    if (e->left != s) {
        Entry* c = e->left;
        while (c->right != s) c = c->right;
        return c;
    }
    Entry* p = e->parent;
    while (p != nullptr && e == p->left) {
        e = p;
        p = p->parent;
    }
    return p;
}

void FreePageTree(Entry* root, const Entry* s) {
    if (root == nullptr || root == s) return;
    FreePageTree(root->left, s);
    FreePageTree(root->right, s);
    FreeEntry(root);
}

}  // namespace zvl
