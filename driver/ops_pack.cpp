// PACK: BUILD, then the data file is cut back to its data end. A closed FILE
// is attached for the length of the call, as the builds do.
//
// A duplicate in a unique key does not fail PACK: the key is complete but
// for the duplicates, which is what a build leaves then, and shrinking the
// file does not depend on it. Every other failure of the build (a write or
// a flush that failed, so that a key kept its old entries and build-from
// number) and a failed commit before the cut are PACK's error: answering 0
// would tell the program its keys are complete when they are not; the file
// is then not cut.

#include "driver.h"
#include "table_ops.h"

namespace zvl {

int32_t HandlePack(Call& call) {
    TableHandle& h = *call.handle;
    const bool attachHere = !(h.openFlags & kAttached);
    if (attachHere) {
        const int32_t error = AttachForCall(h, 0x22);
        if (error != 0) {
            DetachTable(h);
            return error;
        }
    }
    int32_t error = HandleBuild(call);
    if (error == ZVL_ERR_DUPLICATE_KEY) error = 0;
    if (FileUsable(h)) {
        LeaveReadMode(h.file);
        const int32_t committed = CommitDataFile(h.file);
        if (error == 0) error = committed;
        // After a failed commit nothing more is written: the file keeps its length.
        if (error == 0) TruncateDataFile(h.file);
    }
    if (attachHere) {
        const int32_t detached = DetachTable(h);
        if (error == 0) error = detached;
    }
    return error;
}

}  // namespace zvl
