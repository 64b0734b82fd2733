// The tree checker: a depth-first walk in key order that keeps the last key
// seen and the bounds each separator imposes on its child. It reports what
// it finds and carries on, so one damaged page does not hide the next.
#include "tree_check.h"

#include <algorithm>
#include <cstring>

#include <string>

#include "btree.h"
#include "data_file.h"
#include "memory_budget.h"
#include "page_cache.h"
#include "page_image.h"
#include "page_tree.h"

namespace zvl {

namespace {

std::string KeyText(const Entry* e) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (uint32_t i = 0; i < e->keyLength && i < 24; ++i) {
        s += hex[e->bytes()[i] >> 4];
        s += hex[e->bytes()[i] & 15];
    }
    if (e->keyLength > 24) s += "...";
    return s.empty() ? "(empty)" : s;
}

class Walker {
public:
    explicit Walker(DataFile* f) : f_(f), s_(&f->sentinel) {}

    TreeReport Run() {
        CachedPage* root = GetRoot(f_);
        report_.depth = root->level;
        Page(root->pageNumber, root->level, nullptr, "root");
        if (!sawEmptyEntry_) Problem("the tree does not start with the empty entry");
        return std::move(report_);
    }

private:
    void Problem(std::string text) { report_.problems.push_back(std::move(text)); }

    // Checks links and counts of a page tree; returns its entry count.
    uint32_t Links(const Entry* n, const Entry* parent, const std::string& where) {
        if (n == s_) return 0;
        if (n->parent != parent) Problem(where + ": parent link of " + KeyText(n) + " is wrong");
        uint32_t count = Links(n->left, n, where) + Links(n->right, n, where) + 1;
        if (n->subtreeCount != count)
            Problem(where + ": subtree count " + std::to_string(n->subtreeCount) + " of " + KeyText(n) +
                    " should be " + std::to_string(count));
        return count;
    }

    // lowerBound: the separator that led here (the page's keys are >= it);
    // the keys of the previous child were all below it.
    void Page(int32_t number, uint8_t expectedLevel, const Entry* lowerBound, const std::string& via) {
        ++report_.pages;
        CachedPage* p = GetPage(f_, number);
        std::string where = "page " + std::to_string(number) + " (" + via + ")";
        if (p->level != expectedLevel) {
            Problem(where + ": level " + std::to_string(p->level) + ", expected " + std::to_string(expectedLevel));
            return;  // following it could loop
        }
        if (p->tree->parent != nullptr && p->tree != s_) Problem(where + ": page tree root has a parent");
        uint32_t count = Links(p->tree, nullptr, where);
        if (count == 0 && number != f_->header.rootPage) Problem(where + ": empty page left in the tree");

        std::vector<Entry*> entries;
        entries.reserve(count);
        for (Entry* e = FirstEntry(p->tree, s_); e != nullptr; e = EntryAfterInPage(e, s_)) entries.push_back(e);
        if (entries.size() != count) Problem(where + ": in-order walk disagrees with the counts");

        const PageSearchIndex& index = p->index;
        if (index.valid && index.builtAt == p->changes) {
            bool same = index.entries.size() == entries.size() && index.prefixes.size() == entries.size();
            for (size_t i = 0; same && i < entries.size(); ++i)
                same = index.entries[i] == entries[i] && index.prefixes[i] == KeyPrefixAt(entries[i], index.skip) &&
                       entries[i]->keyLength >= index.skip &&
                       std::memcmp(entries[i]->bytes(), entries[0]->bytes(), index.skip) == 0;
            if (!same) Problem(where + ": search index does not match the page");
            // A remembered child that is still a cached page under the
            // child's number must be the cached page of that number.
            if (index.children.size() == entries.size())
                for (size_t i = 0; i < entries.size(); ++i) {
                    const CachedPage* c = index.children[i];
                    if (c != nullptr && c->tree != nullptr && c->pageNumber == entries[i]->child &&
                        c != FindCachedPage(f_, entries[i]->child))
                        Problem(where + ": remembered child page of " + KeyText(entries[i]) + " is not the cached one");
                }
        }

        for (size_t i = 1; i < entries.size(); ++i)
            if (CompareKeys(entries[i - 1], entries[i]) >= 0)
                Problem(where + ": keys out of order at " + KeyText(entries[i]));
        if (lowerBound != nullptr && !entries.empty() && CompareKeys(entries.front(), lowerBound) < 0)
            Problem(where + ": first key " + KeyText(entries.front()) + " is below its separator " +
                    KeyText(lowerBound));

        uint32_t estimate = ComputeSizeEstimate(f_, p);
        if (p->sizeEstimate != estimate)
            Problem(where + ": size estimate " + std::to_string(p->sizeEstimate) + ", entries imply " +
                    std::to_string(estimate));
        uint32_t unpacked = UnpackedImageLength(entries.data(), entries.size(), p->level);
        if (p->sizeEstimate < unpacked)
            Problem(where + ": size estimate " + std::to_string(p->sizeEstimate) + " below serialised length " +
                    std::to_string(unpacked));
        if (NeedsSplit(p)) Problem(where + ": page should have been split");

        if (p->level == 0) {
            report_.entries += entries.size();
            for (Entry* e : entries) {
                if (!sawEmptyEntry_ && lastLeafKey_ == nullptr) {
                    sawEmptyEntry_ = e->totalLength == 0;
                } else if (lastLeafKey_ != nullptr && CompareKeys(lastLeafKey_.get(), e) >= 0) {
                    Problem(where + ": key " + KeyText(e) + " not above the previous page's keys");
                }
                lastLeafKey_ = CopyEntryKey(e);
            }
            return;
        }
        // Each separator must lie above every key of the previous child: the
        // last key seen when the walk reaches it. Copies of what is needed
        // are kept because fetching children may evict this page when clean.
        std::vector<EntryPtr> separators;
        std::vector<int32_t> children;
        const auto childLevel = static_cast<uint8_t>(p->level - 1);  // p may be evicted below
        for (Entry* e : entries) {
            separators.push_back(CopyEntryKey(e));
            children.push_back(e->child);
        }
        for (size_t i = 0; i < separators.size(); ++i) {
            if (lastLeafKey_ != nullptr && CompareKeys(lastLeafKey_.get(), separators[i].get()) >= 0)
                Problem(where + ": separator " + KeyText(separators[i].get()) +
                        " not above the previous child's keys");
            Page(children[i], childLevel, separators[i].get(),
                 "child of " + std::to_string(number));
        }
    }

    DataFile* f_;
    const Entry* s_;
    TreeReport report_;
    EntryPtr lastLeafKey_;
    bool sawEmptyEntry_ = false;
};

// Counts and checks one circular list.
uint32_t ListLength(const CachedPage* head, uint8_t dirty, std::vector<std::string>& problems) {
    if (head == nullptr) return 0;
    uint32_t n = 0;
    const CachedPage* p = head;
    do {
        if (p->dirty != dirty)
            problems.push_back("page " + std::to_string(p->pageNumber) + " on the wrong list");
        if (p->next->prev != p) problems.push_back("broken list link at page " + std::to_string(p->pageNumber));
        p = p->next;
        if (++n > 10000000) {
            problems.push_back("list does not close");
            break;
        }
    } while (p != head);
    return n;
}

}  // namespace

TreeReport CheckTree(DataFile* f) { return Walker(f).Run(); }

std::vector<std::string> CheckCache(const DataFile* f) {
    std::vector<std::string> problems;
    uint32_t clean = ListLength(f->cleanHead, 0, problems);
    uint32_t dirty = ListLength(f->dirtyHead, 1, problems);
    if (clean != f->cleanCount)
        problems.push_back("clean list holds " + std::to_string(clean) + ", count says " +
                           std::to_string(f->cleanCount));
    if (dirty != f->dirtyPageCount)
        problems.push_back("dirty list holds " + std::to_string(dirty) + ", count says " +
                           std::to_string(f->dirtyPageCount));
    uint32_t hashed = 0;
    for (size_t i = 0; i < f->pageHash.chains.size(); ++i)
        for (const CachedPage* p = f->pageHash.chains[i]; p != nullptr; p = p->hashNext) {
            ++hashed;
            if (static_cast<uint32_t>(p->pageNumber) % f->pageHash.chains.size() != i)
                problems.push_back("page " + std::to_string(p->pageNumber) + " in the wrong chain");
        }
    if (hashed != clean + dirty || hashed != f->pageHash.pageCount)
        problems.push_back("hash holds " + std::to_string(hashed) + " pages, lists " + std::to_string(clean + dirty));
    // Under the old cache no trim leaves 100 clean pages; under a budget a
    // file may hold many more (memory_budget.h).
    if (CacheBudget() == 0 && clean > 0 && f->cleanCount >= kMaxCleanPages + 1)
        problems.push_back("more clean pages than a trim leaves");
    // The recent pages are exactly the youngest ones of the clean list.
    if (clean == f->cleanCount) {
        const uint32_t recent = std::min(clean, kRecentCleanPages);
        const CachedPage* p = f->cleanHead != nullptr ? f->cleanHead->prev : nullptr;
        for (uint32_t i = 0; i < clean; ++i, p = p->prev) {
            if ((p->recent != 0) != (i < recent))
                problems.push_back("page " + std::to_string(p->pageNumber) + " wrongly flagged recent or not");
            if (i + 1 == recent && p != f->recentOldest) problems.push_back("oldest recent page is not the remembered one");
        }
        if (recent == 0 && f->recentOldest != nullptr) problems.push_back("a remembered recent page in an empty list");
    }
    return problems;
}

}  // namespace zvl
