// The parents' linking fields and their snapshots.
#include "link_snapshot.h"

#include <algorithm>

#include "common/process_state.h"

namespace sarnovax {

// Maps each parent table to its linking field and to the process-wide copy of that field, and
// copies the first into the second. TakeLinkSnapshot() uses both switches, so a new parent needs a
// case in each; with no snapshot case the span is empty and nothing is copied.
std::optional<TextField> LinkingField(TableId parent) {
    switch (parent) {
        case TableId::Sermon: return TextField{parent, offsetof(SermonRecord, title), 50};
        case TableId::OldTest: return TextField{parent, offsetof(OldTestRecord, oldTestBook), 25};
        case TableId::NewTest: return TextField{parent, offsetof(NewTestRecord, newTestBook), 25};
        case TableId::MiscBook: return TextField{parent, offsetof(MiscBookRecord, miscBook), 50};
        case TableId::Occassion:
            return TextField{parent, offsetof(OccassionRecord, occassion), 40};
        default: return std::nullopt;
    }
}

std::span<char> LinkSnapshot(TableId parent) {
    switch (parent) {
        case TableId::Sermon: return Links.sermon;
        case TableId::OldTest: return Links.oldTest;
        case TableId::NewTest: return Links.newTest;
        case TableId::MiscBook: return Links.miscBook;
        case TableId::Occassion: return Links.occassion;
        default: return {};
    }
}

void TakeLinkSnapshot(TableId table) {
    const std::optional<TextField> field = LinkingField(table);
    if (!field) return;
    // Views the live record buffer, so the parent's record must already be loaded.
    const std::span<char> value = field->Buffer();
    const std::span<char> snapshot = LinkSnapshot(table);
    // Ties the snapshot widths to the literals in LinkingField(), so a value is copied whole,
    // trailing blanks included.
    static_assert(sizeof Links.sermon == 50 && sizeof Links.oldTest == 25 &&
                  sizeof Links.newTest == 25 && sizeof Links.miscBook == 50 &&
                  sizeof Links.occassion == 40);
    std::copy_n(value.begin(), std::min(value.size(), snapshot.size()), snapshot.begin());
}

}  // namespace sarnovax
