// What a stream does once a commit has failed.
//
// While STREAM is on, the changes of ADD, PUT, DELETE and the rest are
// answered 0 and deferred: until a commit stores them they exist only in
// this station's memory. A commit that fails before its commit point (a
// write or flush of the data file failed: a full disk, a network drive gone)
// gives up every uncommitted change of the file, the deferred ones included,
// and only the operation that ran into it is told. So from then on the
// stream is broken:
//   - every later operation of the FILE fails with that commit's error and
//     touches nothing, except SEND and NAME (which answer as always), CLOSE
//     (which closes and reports the error) and FLUSH (which reports it and
//     ends the stream, so that the FILE can go on with a stream of its own);
//   - SEND "STREAMLOST" answers how many changes answered 0 the failed
//     commit gave up, in decimal digits ("0" when none), until the next
//     STREAM of the FILE; while no commit of its stream has failed, the
//     answer is empty.
// The FILE follows the epochs of its data file's uncommitted changes
// (data_file.h) rather than its own commits, so a failed commit of the
// changes it deferred breaks its stream whoever ran that commit: an
// operation of another FILE on the same data file, a key build's batch
// commit, PACK. Inside a transaction the transaction's rules hold instead:
// LOGOUT commits what the stream deferred before the file is enlisted, and
// COMMIT reports what its own commit loses.
#include <cstdio>

#include "driver.h"
#include "table_ops.h"

namespace zvl {
namespace {

// The operations whose success leaves a change of the data file behind.
bool Changes(int32_t operation) {
    switch (operation) {
        case ZVL_OP_ADD: case ZVL_OP_APPEND: case ZVL_OP_PUT: case ZVL_OP_PUTPOINTER: case ZVL_OP_DELETE:
        case ZVL_OP_BUILD: case ZVL_OP_BUILDKEY: case ZVL_OP_BUILDINDEX: case ZVL_OP_BUILDFILTERED:
        case ZVL_OP_EMPTY: case ZVL_OP_PACK:
            return true;
        default:
            return false;
    }
}

// The operations a broken stream still runs.
bool RunsInBrokenStream(int32_t operation) {
    switch (operation) {
        case ZVL_OP_FLUSH: case ZVL_OP_CLOSE: case ZVL_OP_SEND: case ZVL_OP_NAME:
            return true;
        default:
            return false;
    }
}

// Whether epoch e, which has ended, ended by giving its changes up. When
// later epochs have ended both ways, what became of e can no longer be
// told, and it counts as given up: reporting a stored change lost is safe,
// the other way round is not.
bool GivenUp(const DataFile& f, uint32_t e) {
    if (f.lastAbandonedEpoch < e) return false;
    if (f.lastAbandonedEpoch == e) return true;
    return f.lastCommittedEpoch != e;
}

void Break(TableHandle& h, int32_t error, uint32_t lost) {
    h.streamError = error != 0 ? error : ZVL_ERR_ACCESS_DENIED;
    h.streamLost = lost;
    h.streamDeferred = 0;
}

// What became of the deferred changes since the FILE last looked.
void CatchUp(TableHandle& h) {
    if (h.streamError != 0 || !FileUsable(h)) return;
    const DataFile& f = *h.file;
    if (h.streamDeferred > 0 && f.changeEpoch != h.streamEpoch) {
        if (GivenUp(f, h.streamEpoch)) {
            Break(h, f.abandonError, h.streamDeferred);
            return;
        }
        h.streamDeferred = 0;
    }
    if (h.streamDeferred == 0) h.streamEpoch = f.changeEpoch;
}

}  // namespace

void StartStream(TableHandle& h) {
    h.streamDeferred = 0;
    h.streamError = 0;
    h.streamLost = 0;
    h.streamEpoch = FileUsable(h) ? h.file->changeEpoch : 0;
}

int32_t StreamRefusal(Call& call) {
    TableHandle& h = *call.handle;
    if (!(h.state & kStateStream) || (h.state & kStateLogout)) return 0;
    call.streamed = true;
    CatchUp(h);
    if (h.streamError == 0 || RunsInBrokenStream(call.operation)) return 0;
    return h.streamError;
}

int32_t StreamOutcome(Call& call, int32_t error) {
    if (!call.streamed) return error;
    TableHandle& h = *call.handle;
    if (h.streamError == 0 && FileUsable(h)) {
        const DataFile& f = *h.file;
        if (f.changeEpoch != h.streamEpoch) {
            // A commit ran during the operation (its end-of-operation flush,
            // a build's batch, PACK's): a failed one breaks the stream, the
            // changes answered before it lost unless a commit stored them first.
            if (f.lastAbandonedEpoch >= h.streamEpoch) {
                const uint32_t lost = GivenUp(f, h.streamEpoch) ? h.streamDeferred : 0;
                Break(h, f.abandonError != 0 ? f.abandonError : error, lost);
            } else {
                h.streamDeferred = 0;
                h.streamEpoch = f.changeEpoch;
            }
        }
        if (h.streamError == 0 && error == 0 && Changes(call.operation) && h.file->changed) ++h.streamDeferred;
    }
    if (error == 0 && h.streamError != 0 && call.operation != ZVL_OP_SEND && call.operation != ZVL_OP_NAME)
        error = h.streamError;
    return error;
}

const char* StreamLostText(const TableHandle& h) {
    static char text[16];
    if (h.streamError == 0) return "";
    std::snprintf(text, sizeof text, "%u", h.streamLost);
    return text;
}

}  // namespace zvl
