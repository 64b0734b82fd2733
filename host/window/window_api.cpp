// The window services of tsrun_window.h, called on procedure threads.
//
// Each service hands its work to the GUI thread (GuiHost::call) and waits.
// What belongs to the procedure — its event queue, the event it handles and
// the variables bound to controls — stays on the procedure's thread: bound
// values are formatted here before they go to the GUI thread, and values the
// user entered are stored here when the event that carries them is taken.
#include "gui_host.h"
#include "list_control.h"
#include "tsrun_picture.h"
#include "window_object.h"
#include "window_text.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

using namespace tsrun;

namespace {

// Gives null when there is no host, so each caller tests the result. The functions handed to
// GuiHost::call look the window up there, not before, so that lookup and use stay together on the
// GUI thread.
WindowRecord* record(TesWindow w) {
    GuiHost* h = GuiHost::instance();
    return h ? h->window(w) : nullptr;
}

// Window 0 names the program's frame for its status bar, so that a
// procedure without a window of its own can leave a word there.
WindowRecord* recordFor(TesWindow window, int32_t property) {
    // Only the status property is redirected. Any other property of window 0 takes the ordinary
    // lookup, and so does a status request when there is no host.
    if (window == 0 && property == TES_PROP_STATUS)
        if (GuiHost* h = GuiHost::instance()) return h->frame();
    return record(window);
}

// A bound value as its control shows it: through the entry's picture, a
// blank-padded text field without its trailing blanks.
QString boundText(const Binding& b, const std::string& picture) {
    std::string text;
    if (b.kind == Binding::Long) {
        // A binding without a variable shows as 0.
        text = std::to_string(b.number ? *b.number : 0);
    } else {
        // The variable is a fixed-length field without a terminator, so its end is found from the
        // back: 20 bytes holding "Advent hope" and 9 blanks give n = 11. NUL bytes at the end
        // count as padding too.
        uint32_t n = b.length;
        while (n > 0 && (b.text[n - 1] == ' ' || b.text[n - 1] == '\0')) --n;
        text.assign(b.text, n);
    }
    text = showWithPicture(picture, text);
    // Leading blanks are cut after formatting, whether the picture or the variable put them there.
    // A result of nothing but blanks becomes an empty string.
    size_t lead = text.find_first_not_of(' ');
    return lead == std::string::npos ? QString() : fromAnsi(text.c_str() + lead);
}

// Stores what the user entered; text the entry's picture refuses leaves the
// variable as it was.
void storeBound(const Binding& b, const Event& e, const std::string& picture) {
    TesPicture pic{};
    // rememberPicture stored the picture without its "@", so it is put back for compiling. A
    // picture that does not compile is treated as if there were none.
    bool hasPicture = !picture.empty() && Tes_PictureCompile(("@" + picture).c_str(), &pic) == 0;
    if (b.kind == Binding::Long) {
        if (!b.number) return;
        // The event's number is stored directly unless the event is an acceptance with text and a
        // value of 0; then the text decides. Value 2 stores 2 whatever the text says, value 0 with
        // text "40" and no picture stores 40, and value 0 with no text stores 0.
        if (e.code != TES_EV_ACCEPTED || e.value != 0 || e.text.empty()) {
            *b.number = e.value;
        } else if (hasPicture && (pic.kind == TES_PIC_NUMBER || pic.kind == TES_PIC_DATE)) {
            double v = 0;
            // The cast drops a fraction: 12.9 is stored as 12. A failed parse skips the
            // assignment.
            if (Tes_PictureParseNumber(&pic, e.text.c_str(), &v) == 0) *b.number = static_cast<int32_t>(v);
        } else {
            *b.number = std::atoi(e.text.c_str());
        }
        return;
    }
    QByteArray bytes(e.text.data(), static_cast<qsizetype>(e.text.size()));
    if (hasPicture && pic.kind == TES_PIC_PATTERN) {
        char out[TES_PIC_MAX_PATTERN + 1];
        size_t full = 0;
        // Returning here, before anything is copied, is what keeps the old text when the pattern
        // refuses the entry.
        if (Tes_PictureParseText(&pic, bytes.constData(), out, sizeof out, &full) != 0) return;
        bytes = QByteArray(out);
    }
    // Longer text is cut to the field's length in bytes and shorter text is padded with blanks: 11
    // bytes in a field of 20 are followed by 9 blanks. No terminator is written, since the length
    // covers the whole variable.
    uint32_t n = std::min<uint32_t>(b.length, static_cast<uint32_t>(bytes.size()));
    std::memcpy(b.text, bytes.constData(), n);
    std::memset(b.text + n, ' ', b.length - n);
}

// Returns the full length, not the number of bytes copied, so a caller can tell that its buffer
// was too small: "Changed" into 4 bytes leaves "Cha" and a terminator and returns 7. A null buffer
// just asks for the length.
int32_t copyOut(const QString& value, char* buffer, uint32_t size) {
    QByteArray bytes = toAnsi(value);
    if (buffer && size > 0) {
        uint32_t n = std::min<uint32_t>(size - 1, static_cast<uint32_t>(bytes.size()));
        std::memcpy(buffer, bytes.constData(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(bytes.size());
}

// The next event of a running validation pass, false when none runs.
bool nextPassEvent(ProcedureContext& ctx, TesWindow window, Event& e) {
    // Each field takes two calls, and acceptedDue remembers which one comes next. Fields 4 and 6
    // give selected 4, accepted 4, selected 6, accepted 6 and then completed; an empty list gives
    // completed at once.
    auto it = ctx.passes.find(window);
    if (it == ctx.passes.end()) return false;
    ValidationPass& pass = it->second;
    e = Event{};
    e.window = window;
    if (pass.next >= pass.fields.size()) {
        // The pass is removed before its last event is handed out, so Tes_ValidateAllRunning
        // already answers 0 while the procedure handles completed. The reference pass must not be
        // used after this.
        ctx.passes.erase(it);
        e.code = TES_EV_COMPLETED;
        return true;
    }
    e.field = pass.fields[pass.next];
    if (!pass.acceptedDue) {
        pass.acceptedDue = true;
        e.code = TES_EV_SELECTED;
        return true;
    }
    pass.acceptedDue = false;
    ++pass.next;
    e.code = TES_EV_ACCEPTED;
    QString shown;
    // The value is read only now, one call after selected, so what the procedure displayed while
    // handling selected is what gets accepted.
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) shown = r->value(e.field);
    });
    // Marks the event as carrying input, which makes Tes_NextEvent store it in the bound variable
    // just like typed text.
    e.hasText = true;
    e.text = toAnsi(shown).toStdString();
    return true;
}

// Keeps pictures for entries alone, without the leading "@": "@s20" is kept as "s20". Controls of
// other kinds use the format differently, such as the range of a spin box.
void rememberPicture(ProcedureContext& ctx, TesWindow window, const TesControlDecl& c) {
    if (c.kind == TES_CTL_ENTRY && c.format && *c.format)
        ctx.pictures[{window, c.field}] = c.format[0] == '@' ? c.format + 1 : c.format;
}

// Windows are listed in the order the procedure opened them, so the last one is the newest still
// open; 0 means none.
TesWindow previousWindow(const ProcedureContext& ctx) {
    return ctx.windows.empty() ? 0 : ctx.windows.back();
}

}  // namespace

extern "C" {

TesWindow Tes_OPENwindow(const TesWindowDecl* decl) {
    GuiHost* h = GuiHost::instance();
    if (!decl || !h) return 0;
    auto ctx = currentContext();
    // Taken before the new window joins the list, or the window would be named as its own
    // predecessor.
    TesWindow previous = previousWindow(*ctx);
    TesWindow id = 0;
    GuiHost::call([&] { id = h->openWindow(*decl, ctx, previous); });
    if (id == 0) return 0;
    ctx->windows.push_back(id);
    // Tes_NextEvent refuses windows without an entry here, so this is what lets the event loop
    // start.
    ctx->loopEnded[id] = false;
    for (int32_t i = 0; i < decl->controlCount; ++i) rememberPicture(*ctx, id, decl->controls[i]);
    Event open;
    open.window = id;
    open.code = TES_EV_OPENWINDOW;
    // The opening event goes through the queue, so the procedure can bind its variables between
    // this call and its first Tes_NextEvent.
    ctx->queue.push(open);
    return id;
}

void Tes_CLOSEwindow(TesWindow window) {
    GuiHost* h = GuiHost::instance();
    auto ctx = currentContext();
    auto it = std::find(ctx->windows.begin(), ctx->windows.end(), window);
    // A window this procedure did not open, or has already closed, is left alone.
    if (it == ctx->windows.end() || !h) return;
    bool wasActive = (it + 1 == ctx->windows.end());
    ctx->windows.erase(it);
    // A previous window is named only when the newest one closes. With windows 3, 5 and 7 open,
    // closing 7 passes 5, while closing 3 passes 0.
    TesWindow previous = wasActive ? previousWindow(*ctx) : 0;
    GuiHost::call([&] { h->closeWindow(window, previous); });
    // Cleared after the GUI thread has closed the window, so that events it queued up to then go
    // as well.
    ctx->queue.dropWindow(window);
    ctx->loopEnded.erase(window);
    ctx->passes.erase(window);
    // Bindings hold plain pointers to the procedure's variables, so they must not outlast the
    // window. Erasing yields the next entry, which keeps the loop valid.
    for (auto b = ctx->bindings.begin(); b != ctx->bindings.end();)
        b = b->first.first == window ? ctx->bindings.erase(b) : std::next(b);
    for (auto p = ctx->pictures.begin(); p != ctx->pictures.end();)
        p = p->first.first == window ? ctx->pictures.erase(p) : std::next(p);
}

int32_t Tes_AddControl(TesWindow window, const TesControlDecl* control) {
    if (!control) return -1;
    bool ok = false;
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) ok = r->addControl(*control);
    });
    // The picture is remembered only for a control that was really added.
    if (ok) rememberPicture(*currentContext(), window, *control);
    return ok ? 0 : -1;
}

TesWindow Tes_ActiveWindow(void) {
    auto ctx = currentContext();
    return previousWindow(*ctx);
}

// Queued events come first, then the next step of a validation pass, and only then is the queue
// asked again. The event becomes current after its value is stored, so the accessors below and the
// bound variable agree.
int32_t Tes_NextEvent(TesWindow window) {
    auto ctx = currentContext();
    auto ended = ctx->loopEnded.find(window);
    // A window that is not open here, or whose closing event was already delivered, ends the loop
    // with 0. The current event is cleared so that the accessors do not repeat the last one.
    if (ended == ctx->loopEnded.end() || ended->second) {
        ctx->current = Event{};
        return 0;
    }
    Event e = ctx->queue.hasEventFor(window) ? ctx->queue.take(window) : Event{};
    if (e.code == 0 && !nextPassEvent(*ctx, window, e)) e = ctx->queue.take(window);
    if (e.hasText) {
        auto b = ctx->bindings.find({window, e.field});
        // A field without a picture gets an empty one from this lookup, which storeBound takes as
        // no picture.
        if (b != ctx->bindings.end()) storeBound(b->second, e, ctx->pictures[{window, e.field}]);
    }
    // The closing event itself is still returned, so the procedure can react to it; the call after
    // it gives 0.
    if (e.code == TES_EV_CLOSEWINDOW) ctx->loopEnded[window] = true;
    ctx->current = std::move(e);
    return ctx->current.code;
}

int32_t Tes_EVENT(void) { return currentContext()->current.code; }
int32_t Tes_FIELD(void) { return currentContext()->current.field; }
int32_t Tes_ACCEPTED(void) {
    const Event& e = currentContext()->current;
    // Other events on the same field answer 0, so a comparison with a control's number holds only
    // for an acceptance.
    return e.code == TES_EV_ACCEPTED ? e.field : 0;
}
int32_t Tes_KEYCODE(void) { return currentContext()->current.keyCode; }
int32_t Tes_KEYCHAR(void) { return currentContext()->current.keyChar; }
int32_t Tes_EventValue(void) { return currentContext()->current.value; }

void Tes_POST(TesWindow window, int32_t event, int32_t field) {
    Event e;
    e.window = window;
    e.code = event;
    e.field = field;
    postEvent(std::move(e));
}

void Tes_ALERT(TesWindow window, int32_t field, int32_t keyCode) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->setAlert(field, keyCode);
    });
}

// Keeps the address, not a copy: the variable must live until the window is closed or the field is
// bound again. The length counts the whole field in bytes.
void Tes_BindString(TesWindow window, int32_t field, char* variable, uint32_t length) {
    if (!variable) return;
    Binding b;
    b.kind = Binding::String;
    b.text = variable;
    b.length = length;
    currentContext()->bindings[{window, field}] = b;
}

void Tes_BindLong(TesWindow window, int32_t field, int32_t* variable) {
    if (!variable) return;
    Binding b;
    b.kind = Binding::Long;
    b.number = variable;
    currentContext()->bindings[{window, field}] = b;
}

void Tes_DISPLAY(TesWindow window, int32_t field) {
    auto ctx = currentContext();
    std::vector<std::pair<int32_t, QString>> values;
    // Formatted on this thread because the variables belong to the procedure; just the finished
    // strings cross to the GUI thread. Field 0 takes every bound control of the window.
    for (const auto& [key, binding] : ctx->bindings)
        if (key.first == window && (field == 0 || key.second == field))
            values.emplace_back(key.second, boundText(binding, ctx->pictures[key]));
    if (values.empty()) return;
    GuiHost::call([&] {
        WindowRecord* r = record(window);
        if (!r) return;
        for (const auto& [f, v] : values) {
            r->displayValue(f, v);
            // What the user typed before this display and the procedure has
            // not taken yet is gone from the screen: the variable keeps what
            // is shown. Done here, on the GUI thread, so that input entered
            // after the display is not touched.
            ctx->queue.supersedeText(window, f);
        }
    });
}

void Tes_ValidateAll(TesWindow window) {
    std::vector<int> fields;
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) fields = r->inputFields();
    });
    ValidationPass pass;
    pass.fields.assign(fields.begin(), fields.end());
    // The field list is fixed at this moment, and nothing is sent yet: Tes_NextEvent hands out the
    // steps. Calling this during a pass replaces it.
    currentContext()->passes[window] = pass;
}

int32_t Tes_ValidateAllRunning(TesWindow window) { return currentContext()->passes.count(window) ? 1 : 0; }

void Tes_SELECT(TesWindow window, int32_t field) {
    // Selecting a control ends a running pass, so that a form can stop at the field it objects to;
    // no completed event follows.
    currentContext()->passes.erase(window);
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->selectControl(field);
    });
}

void Tes_ENABLE(TesWindow window, int32_t field) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->setEnabledControl(field, true);
    });
}

void Tes_DISABLE(TesWindow window, int32_t field) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->setEnabledControl(field, false);
    });
}

void Tes_HIDE(TesWindow window, int32_t field) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->setHiddenControl(field, true);
    });
}

void Tes_UNHIDE(TesWindow window, int32_t field) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window)) r->setHiddenControl(field, false);
    });
}

void Tes_SetPropS(TesWindow window, int32_t field, int32_t property, const char* value) {
    QString v = fromAnsi(value);
    GuiHost::call([&] {
        if (WindowRecord* r = recordFor(window, property)) r->setProperty(field, property, v);
    });
}

int32_t Tes_GetPropS(TesWindow window, int32_t field, int32_t property, char* buffer, uint32_t size) {
    QString v;
    GuiHost::call([&] {
        if (WindowRecord* r = recordFor(window, property)) v = r->property(field, property);
    });
    // When the window is not found the value stays empty: the buffer gets an empty string and the
    // result is 0.
    return copyOut(v, buffer, size);
}

int32_t Tes_GetPropL(TesWindow window, int32_t field, int32_t property) {
    QString v;
    GuiHost::call([&] {
        if (WindowRecord* r = recordFor(window, property)) v = r->property(field, property);
    });
    // Text that is not a whole number gives 0, the same as a missing window.
    return v.trimmed().toInt();
}

void Tes_SetPropL(TesWindow window, int32_t field, int32_t property, int32_t value) {
    // The temporary byte array lives until the call returns, so the pointer stays valid
    // throughout.
    Tes_SetPropS(window, field, property, QByteArray::number(value).constData());
}

void Tes_GETPOSITION(TesWindow window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    // Starts as an empty rectangle, so a missing window reports zeros. Null pointers skip the
    // parts a caller does not want.
    QRect r;
    GuiHost::call([&] {
        if (WindowRecord* w = record(window)) r = w->placement();
    });
    if (x) *x = r.x();
    if (y) *y = r.y();
    if (width) *width = r.width();
    if (height) *height = r.height();
}

void Tes_SETPOSITION(TesWindow window, int32_t x, int32_t y, int32_t width, int32_t height) {
    GuiHost::call([&] {
        if (WindowRecord* w = record(window)) w->setPlacement(QRect(x, y, width, height));
    });
}

void Tes_ListClear(TesWindow window, int32_t field) {
    GuiHost::call([&] {
        if (WindowRecord* r = record(window))
            if (ControlRecord* c = r->control(field))
                if (auto* l = qobject_cast<ListControl*>(c->widget.data())) l->clearRows();
    });
}

static QStringList cellsOf(const char* const* cells, int32_t count) {
    QStringList row;
    // A null array still gives count cells, so the columns keep their places.
    for (int32_t i = 0; i < count; ++i) row << fromAnsi(cells ? cells[i] : nullptr);
    return row;
}

void Tes_ListAppend(TesWindow window, int32_t field, const char* const* cells, int32_t count) {
    QStringList row = cellsOf(cells, count);
    GuiHost::call([&] {
        if (WindowRecord* r = record(window))
            if (ControlRecord* c = r->control(field))
                if (auto* l = qobject_cast<ListControl*>(c->widget.data())) l->appendRow(row);
    });
}

void Tes_ListSetRows(TesWindow window, int32_t field, const char* const* cells, int32_t rows, int32_t columns) {
    std::vector<QStringList> page;
    // The cells lie row by row in one array: with 3 columns, the second row starts at cells + 3.
    // The whole page then crosses to the GUI thread in one call.
    for (int32_t i = 0; i < rows; ++i) page.push_back(cellsOf(cells ? cells + i * columns : nullptr, columns));
    GuiHost::call([&] {
        if (WindowRecord* r = record(window))
            if (ControlRecord* c = r->control(field))
                if (auto* l = qobject_cast<ListControl*>(c->widget.data())) l->setRows(std::move(page));
    });
}

void Tes_SetWaitCursor(int32_t wait) {
    // Looked up before the call, because the list of windows belongs to the procedure's thread.
    TesWindow w = Tes_ActiveWindow();
    GuiHost::call([&] {
        if (WindowRecord* r = record(w)) r->setWaitCursor(wait != 0);
    });
}

void Tes_SetHelpFile(const char* path) {
    // The path is read as UTF-8, unlike the other texts here, which go through fromAnsi.
    QString p = path ? QString::fromUtf8(path) : QString();
    GuiHost::call([&] {
        if (GuiHost* h = GuiHost::instance()) h->setHelpFile(p);
    });
}

}  // extern "C"
