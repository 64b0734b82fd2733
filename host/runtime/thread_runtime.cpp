// Procedure threads (Tes_START), the runtime lock and the event queues.
//
// The runtime lock is one process-wide mutex. A procedure thread takes it
// before its procedure starts and gives it up only while it waits (next
// event, message box, popup, sleep, a driver's retry loop), so the
// procedures' shared state and the data-file driver see one caller at a time.
#include "thread_runtime.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace tsrun {
namespace {

// Not recursive, so a thread that locks it twice deadlocks. For that reason lockHeld records, per
// thread, whether this thread is the holder, and the code below consults it before locking or
// unlocking.
std::mutex runtimeLock;
thread_local bool lockHeld = false;
thread_local std::shared_ptr<ProcedureContext> context;

// Guards owners alone. The map holds weak pointers, so a registered window does not keep its
// thread's context alive.
std::mutex ownersMutex;
std::map<TesWindow, std::weak_ptr<ProcedureContext>> owners;

std::atomic<int> liveProcedures{0};
std::atomic<void (*)()> endListener{nullptr};
std::atomic<void (*)(TesWindow)> windowCloser{nullptr};

// The platform's usual thread stack: 64-bit code (and the sanitizer build's
// larger frames) needs more than the few kilobytes procedures ask for.
constexpr size_t kLeastStack = 8u << 20;

struct StartRecord {
    void (*procedure)(void*);
    void* argument;
};

void lockRuntime() {
    runtimeLock.lock();
    lockHeld = true;
}

void unlockRuntime() {
    lockHeld = false;
    runtimeLock.unlock();
}

// Thread entry point, which takes ownership of the StartRecord. The lock is held from before the
// procedure starts until its leftover windows are closed and its string stack is emptied.
void* procedureMain(void* raw) {
    std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(raw));
    context = std::make_shared<ProcedureContext>();
    context->procedureThread = true;
    lockRuntime();
    start->procedure(start->argument);
    // A procedure that returns with windows still open leaves them to us.
    std::vector<TesWindow> left = context->windows;
    if (auto close = windowCloser.load())
        for (auto it = left.rbegin(); it != left.rend(); ++it) close(*it);
    Tes_ClearStringStack();
    unlockRuntime();
    // The context goes before the count drops, and the count drops before the listener runs, so a
    // listener that reads liveProcedureCount() no longer finds this thread in it.
    context.reset();
    liveProcedures.fetch_sub(1);
    if (auto listener = endListener.load()) listener();
    return nullptr;
}

}  // namespace

void EventQueue::push(Event event) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(std::move(event));
    }
    ready_.notify_all();
}

// Compares window, code and field only. A duplicate is discarded whole, so the queued event keeps
// its older value and text.
void EventQueue::pushUnlessPending(Event event) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const Event& e : events_)
            if (e.window == event.window && e.code == event.code && e.field == event.field) return;
        events_.push_back(std::move(event));
    }
    ready_.notify_all();
}

Event EventQueue::take(TesWindow window) {
    // Declared before guard, so it is destroyed after it: the queue mutex is free again before
    // this thread blocks on the runtime lock, and pushers are never held up by that wait.
    RuntimeUnlocked unlocked;
    std::unique_lock<std::mutex> guard(mutex_);
    // Searches again after every wake-up, since the wake may be spurious or the new event may
    // belong to another window, whose events stay queued in order.
    for (;;) {
        auto it = std::find_if(events_.begin(), events_.end(),
                               [window](const Event& e) { return e.window == window; });
        if (it != events_.end()) {
            Event event = std::move(*it);
            events_.erase(it);
            return event;
        }
        waiting_ = true;
        ready_.wait(guard);
        waiting_ = false;
    }
}

bool EventQueue::idle() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // The emptiness test matters because waiting_ stays true between a push and the moment the
    // owner wakes.
    return waiting_ && events_.empty();
}

bool EventQueue::hasEvents() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return !events_.empty();
}

bool EventQueue::hasEventFor(TesWindow window) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::any_of(events_.begin(), events_.end(),
                       [window](const Event& e) { return e.window == window; });
}

void EventQueue::dropWindow(TesWindow window) {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [window](const Event& e) { return e.window == window; }),
                  events_.end());
}

void EventQueue::supersedeText(TesWindow window, int32_t field) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Event& e : events_)
        if (e.window == window && e.field == field) e.hasText = false;
}

std::shared_ptr<ProcedureContext> currentContext() {
    if (!context) context = std::make_shared<ProcedureContext>();
    return context;
}

void registerWindow(TesWindow window, const std::shared_ptr<ProcedureContext>& owner) {
    std::lock_guard<std::mutex> guard(ownersMutex);
    owners[window] = owner;
}

void unregisterWindow(TesWindow window) {
    std::lock_guard<std::mutex> guard(ownersMutex);
    owners.erase(window);
}

// Returns null for an unknown window and also for one whose owning context is already gone.
std::shared_ptr<ProcedureContext> windowOwner(TesWindow window) {
    std::lock_guard<std::mutex> guard(ownersMutex);
    auto it = owners.find(window);
    return it == owners.end() ? nullptr : it->second.lock();
}

void postEvent(Event event) {
    // The shared pointer keeps the queue alive during the push, even if the owning thread ends
    // meanwhile.
    if (auto owner = windowOwner(event.window)) owner->queue.push(std::move(event));
}

int liveProcedureCount() { return liveProcedures.load(); }

void setProcedureEndListener(void (*listener)()) { endListener.store(listener); }

void setLeftWindowCloser(void (*close)(TesWindow)) { windowCloser.store(close); }

// Remembers whether this thread held the lock, so nesting works: an inner instance sees it
// released and does nothing, and the outermost one takes it back.
RuntimeUnlocked::RuntimeUnlocked() : wasHeld_(lockHeld) {
    if (wasHeld_) unlockRuntime();
}

RuntimeUnlocked::~RuntimeUnlocked() {
    if (wasHeld_) lockRuntime();
}

bool runtimeLockHeld() { return lockHeld; }

}  // namespace tsrun

using namespace tsrun;

extern "C" {

int32_t Tes_START(void (*procedure)(void*), void* argument, uint32_t stackSize) {
    if (procedure == nullptr) return 22;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The request can only raise the size: asking for 4096 bytes still gives 8388608.
    pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, kLeastStack));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new StartRecord{procedure, argument};
    // Counted before the thread exists, because a short procedure could otherwise end and
    // decrement first. A failed create takes the count back and frees the record, which no thread
    // has received.
    liveProcedures.fetch_add(1);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, procedureMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        liveProcedures.fetch_sub(1);
        return 8;  // not enough memory
    }
    return 0;
}

void Tes_LockRuntime(void) {
    // Does nothing on threads not started by Tes_START, or when the lock is already held.
    if (context && context->procedureThread && !lockHeld) lockRuntime();
}

void Tes_UnlockRuntime(void) {
    if (lockHeld) unlockRuntime();
}

void Tes_Sleep(int32_t hundredths) {
    RuntimeUnlocked unlocked;
    // For example, 250 hundredths become 2 seconds and 500000000 nanoseconds. When a signal
    // interrupts the sleep, nanosleep stores the remaining time in ts, so the loop resumes instead
    // of starting over.
    timespec ts{hundredths / 100, (hundredths % 100) * 10000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int32_t Tes_PeekMessage(void) {
    {
        // The inner block gives other threads a chance to take the lock and takes it back before
        // the queue is examined.
        RuntimeUnlocked unlocked;
        sched_yield();
    }
    return context && context->queue.hasEvents() ? 1 : 0;
}

}  // extern "C"
