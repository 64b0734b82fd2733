// Procedure threads, their event queues and the process-wide runtime lock.
//
// Every procedure thread has a ProcedureContext: its queue of window events,
// the stack of windows it opened (the last one is active) and the event it is
// handling. Widget signals on the GUI thread push events into the owner's
// queue; the procedure takes them in its event loop with the runtime lock
// released. Nothing here touches a widget, so it is usable from any thread.
#ifndef TSRUN_THREAD_RUNTIME_H
#define TSRUN_THREAD_RUNTIME_H

#include "tsrun_threads.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tsrun {

struct Event {
    TesWindow window = 0;
    int32_t code = 0;
    int32_t field = 0;
    int32_t keyCode = 0;
    int32_t keyChar = 0;
    int32_t value = 0;
    bool hasText = false;  // text carries a value the user entered
    std::string text;
};

// A thread-safe queue of events for one thread's windows.
class EventQueue {
public:
    void push(Event event);
    // Queues the event unless one with the same window, code and field is
    // already waiting (timer ticks do not pile up behind a slow procedure).
    void pushUnlessPending(Event event);
    // Waits for the first event of window and removes it. The wait runs with
    // the caller's runtime lock released.
    Event take(TesWindow window);
    bool hasEvents() const;
    bool hasEventFor(TesWindow window) const;
    void dropWindow(TesWindow window);
    // The program has just shown its own value in the control: queued
    // events of it keep their code but no longer carry the user's text, so
    // taking them does not put back a value the screen no longer shows.
    void supersedeText(TesWindow window, int32_t field);
    // The owner waits for an event and none is queued: it has finished
    // reacting to everything it was sent (a test hook's notion of idle).
    bool idle() const;

private:
    bool waiting_ = false;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Event> events_;
};

// A value of procedure memory shown by a control.
struct Binding {
    enum Kind { String, Long } kind = String;
    char* text = nullptr;
    uint32_t length = 0;
    int32_t* number = nullptr;
};

// A running validation pass over a window's input controls.
struct ValidationPass {
    std::vector<int32_t> fields;
    size_t next = 0;
    bool acceptedDue = false;  // SELECTED of fields[next] given, ACCEPTED next
};

struct ProcedureContext {
    std::map<TesWindow, ValidationPass> passes;
    EventQueue queue;
    std::vector<TesWindow> windows;            // opened and not closed; last is active
    std::map<TesWindow, bool> loopEnded;       // CLOSEWINDOW delivered
    std::map<std::pair<TesWindow, int32_t>, Binding> bindings;
    std::map<std::pair<TesWindow, int32_t>, std::string> pictures;  // entries' pictures
    Event current;
    bool procedureThread = false;              // started by Tes_START
};

// The calling thread's context, created on first use for threads that were
// not started by Tes_START (tests, the program's first thread).
std::shared_ptr<ProcedureContext> currentContext();

// Window ownership, readable from any thread.
void registerWindow(TesWindow window, const std::shared_ptr<ProcedureContext>& owner);
void unregisterWindow(TesWindow window);
std::shared_ptr<ProcedureContext> windowOwner(TesWindow window);
void postEvent(Event event);  // to the window's owner; dropped when it has none

// Number of procedure threads started and not yet ended.
int liveProcedureCount();
// Called on a procedure thread's end (after its windows are closed); set by
// the GUI host to learn when the program may end.
void setProcedureEndListener(void (*listener)());
// Closes a window a procedure left open when it returned; set by the window
// layer (which alone opens windows), so this layer needs no window code.
void setLeftWindowCloser(void (*close)(TesWindow));

// Holds the runtime lock released for its lifetime (when the thread held it).
class RuntimeUnlocked {
public:
    RuntimeUnlocked();
    ~RuntimeUnlocked();
    RuntimeUnlocked(const RuntimeUnlocked&) = delete;
    RuntimeUnlocked& operator=(const RuntimeUnlocked&) = delete;

private:
    bool wasHeld_;
};
bool runtimeLockHeld();

}  // namespace tsrun

#endif
