// The end-of-operation flush: what makes every operation durable on its own
// unless a transaction or a stream defers the commit.
//
// While STREAM is on, dirty pages stay in memory and the access bracket stays
// open between calls until they reach the stream budget (memory_budget.h);
// a transaction commits at COMMIT only.
#include "driver.h"

namespace zvl {
namespace {
FlushServices services{nullptr, nullptr};
}  // namespace

void BindFlushServices(const FlushServices& s) { services = s; }

int32_t EndOfOperationFlush(TableHandle& h) {
    if (!(h.openFlags & kAttached)) return 0;
    if (h.state & kStateLogout) return 0;
    if (services.commitAndEnterReadMode == nullptr) return 0;  // nothing attached yet
    if ((h.state & kStateStream) && services.streamCommitDue != nullptr && !services.streamCommitDue(h)) {
        return 0;
    }
    return services.commitAndEnterReadMode(h);
}

}  // namespace zvl
