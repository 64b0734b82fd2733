// Driver messages of SEND other than "REGISTER" (which the dispatcher
// answers): "TCF=" names the transaction control file, "PNM=" enumerates
// the tables of the FILE's data file, "CHANGES" its change count, "CACHE=", "STREAMBUDGET=" and
// "SORTBUDGET=" set or show the process's memory budgets (memory_budget.h), anything else is
// answered with "SEND arg not recognised". SEND never sets an error of its
// own.
//
//   message contains   effect                                     reply
//   "TCF=" anywhere    the text after it (to the end) becomes     empty
//                      the process's control-file path
//   "PNM=" anywhere    -                                          the name of the table
//                                                                 after the given one in
//                                                                 byte order ("" = first),
//                                                                 empty when none or when
//                                                                 the FILE is closed
//   "CACHE=n" at the   the clean pages of all open files may      the budget in force,
//   start              hold n bytes (0: the old cache of 99       in decimal bytes
//                      pages per file, idle rule)
//   "STREAMBUDGET=n"   a stream or key build commits once its     the budget in force,
//   at the start       dirty pages reach n bytes (4 KiB each;     in decimal bytes
//                      163840: the old 40 pages)
//   "SORTBUDGET=n"     a key build sorts up to n bytes of key     the budget in force,
//   at the start       entries in memory at once (1000000: the    in decimal bytes
//                      old batches of about a megabyte)
//     n is decimal with an optional K, M or G (binary multiples); an empty n
//     changes nothing and shows the budget; any other n changes nothing and
//     is answered "SEND arg not recognised"
//   "STREAMLOST"       -                                          how many changes answered
//   (the whole text)                                              0 the failed commit of the
//                                                                 FILE's last stream gave up,
//                                                                 in decimal ("0": none;
//                                                                 empty: no commit of the
//                                                                 stream failed;
//                                                                 stream_state.cpp)
//   "CHANGES"          -                                          the data file's change
//   (the whole text)                                              count as the disk has it,
//                                                                 in decimal: every commit of
//                                                                 any station raises it, so a
//                                                                 program may keep what it read
//                                                                 while the count stays; empty
//                                                                 when the FILE is closed, the
//                                                                 header cannot be read, or
//                                                                 this program holds changes
//                                                                 of its own not yet committed
//                                                                 (a stream's, a transaction's)
//   anything else      -                                          "SEND arg not recognised"
#include <cstring>
#include <string>

#include "driver.h"
#include "entry_layout.h"
#include "table_entries.h"
#include "table_ops.h"

namespace zvl {
namespace {

constexpr char kNotRecognised[] = "SEND arg not recognised";
constexpr char kStreamLost[] = "STREAMLOST";
constexpr char kChanges[] = "CHANGES";

// The reply outlives the call (the dispatcher pushes it afterwards); the
// runtime hands the driver one call at a time, so one buffer serves all.
std::string& ReplyBuffer() {
    static std::string reply;
    return reply;
}

// The table name following `after` among the data file's name entries.
void NextTableName(TableHandle& h, const char* after, std::string* out) {
    out->clear();
    EntryPtr search = MakeNameEntry(after);
    const Entry* next = FindNextEntry(h.file, search.get());
    if (next == nullptr || next->keyLength < 1 || next->bytes()[0] != kNamePrefix) return;
    out->assign(reinterpret_cast<const char*>(next->bytes()) + 1, next->keyLength - 1);
}

// The change count of the data file: BeginAccess re-reads the header when
// another station may have committed, so the count is the disk's as of this
// call's bracket (or of the stream's, which no other writer enters).
void ChangeCount(TableHandle& h, std::string* out) {
    out->clear();
    if (BeginAccess(h.file) != 0 || h.file->dirtyPageCount != 0) return;
    *out = std::to_string(static_cast<uint32_t>(h.file->header.changeCount));
}

// A budget message: the text after its name is empty (show), a byte count
// (set, then show) or neither (not recognised).
void Budget(const char* text, uint64_t (*get)(), void (*set)(uint64_t), std::string* reply) {
    uint64_t bytes = 0;
    if (*text != '\0') {
        if (!ParseByteCount(text, &bytes)) {
            *reply = kNotRecognised;
            return;
        }
        set(bytes);
    }
    *reply = std::to_string(get());
}

bool StartsWith(const char* message, const char* prefix) { return std::strncmp(message, prefix, std::strlen(prefix)) == 0; }

}  // namespace

int32_t HandleDriverMessage(Call& call, const char* message) {
    TableHandle& h = *call.handle;
    const bool open = (h.state & kStateOpen) != 0;
    if (!open) h.postActions |= kPostDiscard;
    std::string& reply = ReplyBuffer();
    reply.clear();
    if (const char* tcf = std::strstr(message, "TCF=")) {
        SetControlFilePath(ProcessTransactionSet(), tcf + 4);
    } else if (const char* pnm = std::strstr(message, "PNM=")) {
        if (open && FileUsable(h)) NextTableName(h, pnm + 4, &reply);
    } else if (std::strcmp(message, kChanges) == 0) {
        if (open && FileUsable(h)) ChangeCount(h, &reply);
    } else if (std::strcmp(message, kStreamLost) == 0) {
        reply = StreamLostText(h);
    } else if (StartsWith(message, "CACHE=")) {
        Budget(message + 6, CacheBudget, SetCacheBudget, &reply);
    } else if (StartsWith(message, "STREAMBUDGET=")) {
        Budget(message + 13, StreamBudget, SetStreamBudget, &reply);
    } else if (StartsWith(message, "SORTBUDGET=")) {
        Budget(message + 11, SortBudget, SetSortBudget, &reply);
    } else {
        reply = kNotRecognised;
    }
    SetResultString(call, reply.data(), static_cast<uint32_t>(reply.size()));
    return 0;
}

}  // namespace zvl
