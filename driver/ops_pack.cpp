// PACK: BUILD (its errors do not count), then the data file is cut back to
// its data end. A closed FILE is attached for the length of the call, as the
// builds do.
#include "driver.h"
#include "table_ops.h"

namespace zvl {

int32_t HandlePack(Call& call) {
    TableHandle& h = *call.handle;
    const bool attachHere = !(h.openFlags & kAttached);
    if (attachHere) {
        const int32_t error = AttachTable(h, 0x22, false);
        if (error != 0) {
            DetachTable(h);
            return error;
        }
    }
    HandleBuild(call);
    if (FileUsable(h)) {
        LeaveReadMode(h.file);
        CommitDataFile(h.file);
        TruncateDataFile(h.file);
    }
    return attachHere ? DetachTable(h) : 0;
}

}  // namespace zvl
