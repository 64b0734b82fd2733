// Whole leaves from sorted entries, linked into the tree with one separator
// each; see leaf_append.h.
#include "leaf_append.h"

#include "access.h"
#include "data_file.h"
#include "format.h"
#include "page_cache.h"
#include "page_image.h"
#include "page_tree.h"

namespace zvl {
namespace {

void DetachPageCursors(DataFile* f, CachedPage* p) {
    if (f->detachCursors != nullptr && p->cursors != nullptr) f->detachCursors(p);
}

// Cuts leaf p after key k: its entries above k move to a new leaf, which
// gets its separator. Nothing happens when p holds nothing above k.
void CutLeafAbove(DataFile* f, CachedPage* p, const Entry* k) {
    Entry* s = &f->sentinel;
    if (HigherEntry(p->tree, k, s) == nullptr) return;
    std::vector<Entry*> all;
    AppendInOrder(p->tree, s, all);
    size_t keep = 0;
    while (keep < all.size() && CompareKeys(all[keep], k) <= 0) ++keep;
    DetachPageCursors(f, p);
    MarkDirty(f, p);
    CachedPage* r = AddNewPage(f, --f->nextTempPage, 0);
    p->tree = BuildTree(all.data(), keep, s);
    r->tree = BuildTree(all.data() + keep, all.size() - keep, s);
    PageTreeChanged(p);
    PageTreeChanged(r);
    p->sizeEstimate = ComputeSizeEstimate(f, p);
    r->sizeEstimate = ComputeSizeEstimate(f, r);
    f->changed = 1;
    AddParentPointer(f, r);
}

}  // namespace

LeafAppender::~LeafAppender() {
    for (Entry* e : leaf_) FreeEntry(e);
}

void LeafAppender::Append(EntryPtr e) {
    if (!leaf_.empty() && CompareKeys(e.get(), leaf_.back()) <= 0) {
        // Out of order: what came before goes in, and this one by itself.
        Link();
        InsertEntry(f_, std::move(e), &path_);
        return;
    }
    const uint32_t size = EntrySize(e.get(), 0);
    if (leaf_.empty()) {
        estimate_ = kPageHeaderSize;
    } else if (!FitsSplitRule(estimate_ + size, static_cast<uint32_t>(leaf_.size() + 1))) {
        Link();
        estimate_ = kPageHeaderSize;
    }
    leaf_.push_back(e.release());
    estimate_ += size;
}

void LeafAppender::InsertOneByOne() {
    std::vector<Entry*> entries;
    entries.swap(leaf_);
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryPtr e(entries[i]);
        entries[i] = nullptr;
        try {
            InsertEntry(f_, std::move(e), &path_, i > 0);
        } catch (...) {
            for (Entry* rest : entries) FreeEntry(rest);
            throw;
        }
    }
}

void LeafAppender::Link() {
    if (leaf_.empty()) return;
    if (f_->readMode) InternalError(check::kInsertReadMode);
    if (BeginAccess(f_) != 0) InternalError(check::kBadAccess);
    const Entry* first = leaf_.front();
    const Entry* last = leaf_.back();
    // The new leaf may only go where the tree holds no key from its first
    // to its last, below an interior page.
    bool whole = GetRoot(f_)->level > 0 && FindEntry(f_, first) == nullptr;
    if (whole) {
        const Entry* next = FindNextEntry(f_, first);
        whole = next == nullptr || CompareKeys(next, last) > 0;
    }
    if (!whole) {
        InsertOneByOne();
        return;
    }
    f_->changed = 1;
    // The leaf the range falls in keeps what lies below it; what lies above
    // moves to a leaf of its own after the new one.
    CutLeafAbove(f_, LeafFor(f_, first), first);
    CachedPage* leaf = AddNewPage(f_, --f_->nextTempPage, 0);
    leaf->tree = BuildTree(leaf_.data(), leaf_.size(), &f_->sentinel);
    leaf->sizeEstimate = estimate_;
    PageTreeChanged(leaf);
    // A build's entries come from the sort's blocks in key order, so the
    // leaf's usually lie side by side: that memory is the leaf's to prefetch
    // when the commit walks it. A leaf whose entries are scattered gets none.
    const char* low = reinterpret_cast<const char*>(leaf_.front());
    const char* high = reinterpret_cast<const char*>(leaf_.back()) + EntryBlock::Footprint(leaf_.back()->totalLength);
    if (low < high && static_cast<size_t>(high - low) <= 2 * estimate_ + leaf_.size() * sizeof(Entry)) {
        leaf->entryMemory = low;
        leaf->entryMemoryBytes = static_cast<uint32_t>(high - low);
    }
    leaf_.clear();
    ++leaves_;
    // Its separator joins the level above (splitting it as inserts do); the
    // leaf is dirty and cannot leave the cache on the way.
    AddParentPointer(f_, leaf);
}

}  // namespace zvl
