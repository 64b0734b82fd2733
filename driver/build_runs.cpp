// The runs of one key build and how many it keeps open (see build_runs.h).
#include "build_runs.h"

#include <algorithm>
#include <utility>

namespace zvl {
namespace {

size_t openRunLimit = 0;  // 0: kMaxOpenRuns

}  // namespace

size_t OpenRunLimit() {
    return openRunLimit != 0 ? std::max<size_t>(3, openRunLimit) : kMaxOpenRuns;
}

size_t SetOpenRunLimit(size_t limit) { return std::exchange(openRunLimit, limit); }

RunStack::RunStack(std::string base, const DataFile* cipherOf, size_t limit, uint32_t expected)
    : base_(std::move(base)), cipherOf_(cipherOf), limit_(std::max<size_t>(3, limit)), expected_(expected) {}

RunStack::~RunStack() {
    runs_.clear();
    RemoveStaleRuns(base_, nextName_);
}

int32_t RunStack::Add(const std::vector<EntryPtr>& sorted, size_t shared, bool more) {
    auto run = std::make_unique<RunFile>();
    int32_t error = run->Create(base_, &nextName_, cipherOf_);
    if (error != 0) return error;
    ++made_;
    ++added_;
    for (const EntryPtr& e : sorted) run->Append(e.get());
    error = run->Finish();
    if (error != 0) return error;
    runs_.push_back(Held{std::move(run), 0});
    if (more && runs_.size() + 1 >= limit_) return MergeLatest(shared, expected_ > added_ ? expected_ - added_ : 0);
    return 0;
}

std::unique_ptr<RunMerge> RunStack::MergeAll(size_t shared) {
    std::vector<RunFile*> files;
    for (const Held& h : runs_) files.push_back(h.file.get());
    return std::make_unique<RunMerge>(std::move(files), shared);
}

// Which runs go into the merge (always the latest, so that batch order
// holds). When the batches still to come (toCome, 0 unknown) are fewer than
// the latest runs of their level, just enough of those for the rest to fit:
// a table a little over the limit merges a few batches once. Otherwise all
// the latest runs of the lowest level, and when that is a single run the
// latest runs of the levels above it too, until at least two go in. Runs of
// one level have about the same length, so an entry is merged again only
// when a level fills: the passes over an entry grow with the logarithm of
// the table's batches (base about the limit), and a table of fewer batches
// than the limit is not merged before the end.
int32_t RunStack::MergeLatest(size_t shared, uint32_t toCome) {
    const size_t held = runs_.size();
    size_t from = held;
    while (from > 0 && runs_[from - 1].level == runs_.back().level) --from;
    if (toCome > 0 && size_t{toCome} + 1 <= held - from) {
        from = held - (size_t{toCome} + 1);
    } else {
        while (held - from < 2) {
            const uint32_t level = runs_[from - 1].level;
            while (from > 0 && runs_[from - 1].level == level) --from;
        }
    }
    uint32_t level = 0;
    std::vector<RunFile*> files;
    for (size_t r = from; r < held; ++r) {
        files.push_back(runs_[r].file.get());
        level = std::max(level, runs_[r].level + 1);
    }
    auto out = std::make_unique<RunFile>();
    int32_t error = out->Create(base_, &nextName_, cipherOf_);
    if (error != 0) return error;
    ++made_;
    {
        RunMerge merge(std::move(files), shared);
        for (EntryPtr e = merge.Next(&error); e; e = merge.Next(&error)) out->Append(e.get());
    }
    if (error == 0) error = out->Finish();
    if (error != 0) return error;
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(from), runs_.end());
    runs_.push_back(Held{std::move(out), level});
    return 0;
}

}  // namespace zvl
