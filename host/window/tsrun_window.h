/*
 * tsrun: programs, procedure threads, windows, controls and events.
 *
 * Contract
 *   Job:      start the program and its procedures, open windows with their
 *             controls, deliver the user's actions to the procedure that owns
 *             a window as events, and the standard windowing actions (printer
 *             set-up, clipboard, tile/cascade, help, message boxes, popups).
 *   Owns:     every window and widget; the GUI thread is the only thread
 *             that touches them. Procedure code calls these services from
 *             its own thread; each call is carried to the GUI thread and the
 *             caller waits for it to be done (the GUI thread never waits for
 *             a procedure thread).
 *   Threads:  a procedure runs on a thread of its own (Tes_START) and holds
 *             the process-wide runtime lock while its code runs; the lock is
 *             released while the thread waits for its next event, a message
 *             box, a popup or a sleep, and by Tes_UnlockRuntime for a driver's
 *             waiting loop. A thread that opens a second window makes its
 *             earlier windows inactive until the new one closes.
 *   Codes:    window and control services take the window number returned
 *             by Tes_OPENwindow and the control's field number (>0) that
 *             the procedure declared; unknown numbers are ignored (getters
 *             return 0 / empty text). Nothing throws across this interface.
 *
 * A procedure is plain sequential code:
 *
 *     TesWindow w = Tes_OPENwindow(&decl);        // controls declared in decl
 *     Tes_BindString(w, FLD_TITLE, rec.title, sizeof rec.title);
 *     while (Tes_NextEvent(w)) {                  // 0 after CLOSEWINDOW
 *         switch (Tes_EVENT()) {
 *         case TES_EV_OPENWINDOW: Tes_DISPLAY(w, 0); break;
 *         case TES_EV_ACCEPTED: if (Tes_FIELD() == FLD_OK) Tes_POST(w, TES_EV_CLOSEWINDOW, 0); break;
 *         }
 *     }
 *     Tes_CLOSEwindow(w);
 */
#ifndef TSRUN_WINDOW_H
#define TSRUN_WINDOW_H
#include "tsrun_driver.h"
#include "tsrun_threads.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the program ---------------------------------------------------- */

/* Creates the application (QApplication) for the GUI thread, which is the
 * calling thread. Installs the fatal-error presenter (message box). */
TSRUN_API void Tes_init(int argc, char** argv);
/* Runs the program: starts mainProcedure on a procedure thread and runs the
 * GUI event loop until it has returned and the other procedure threads have
 * ended (at most a few seconds). Returns the exit status (0). */
TSRUN_API int32_t Tes_code(void (*mainProcedure)(void));
/* Shows text (a message box when the program has windows, standard error
 * otherwise; nothing for empty text) and ends the process with status. */
TSRUN_API __attribute__((noreturn)) void Tes_HALT(int32_t status, const char* text);

/* Procedure threads and the runtime lock: tsrun_threads.h. */

/* ---- windows -------------------------------------------------------- */

enum {
    TES_WK_CHILD = 1, /* MDI child inside the frame (top-level when there is no frame) */
    TES_WK_FRAME = 2, /* the application frame, holding the MDI area */
    TES_WK_DIALOG = 3 /* a top-level window over the frame */
};

enum { /* window flags */
    TES_WF_RESIZE = 0x01,   /* the user may resize it */
    TES_WF_MAXBOX = 0x02,   /* has a maximise box */
    TES_WF_STATUS = 0x04,   /* has a status bar of its own (zone 1 shows menu and control
                               tips); windows without one write to the frame's */
    TES_WF_MAXIMIZE = 0x08, /* opens maximised */
    TES_WF_CENTER = 0x10    /* opens centred (ignores x, y) */
};

enum { /* control kinds */
    TES_CTL_PROMPT = 1,
    TES_CTL_ENTRY,     /* format: display picture */
    TES_CTL_BUTTON,
    TES_CTL_SHEET,     /* holds TABs */
    TES_CTL_TAB,       /* parent: its sheet; controls with this parent show on this tab */
    TES_CTL_LIST,      /* format: column layout */
    TES_CTL_SPIN,      /* format: "low..high" */
    TES_CTL_OPTION,    /* option group; RADIOs name it as parent */
    TES_CTL_RADIO,
    TES_CTL_CHECK,
    TES_CTL_IMAGE,     /* text: image file, resource (":/...") or the name of a
                          stored image (a report page, tsrun_report.h); scaled
                          into its declared size, natural size when none; a
                          left click posts TES_EV_ACCEPTED while it is enabled;
                          TES_CF_VSCROLL: natural size inside a scrolled area */
    TES_CTL_GROUP,     /* a box with a caption */
    TES_CTL_PROGRESS,  /* format: "low..high" */
    TES_CTL_MENU,      /* menu bar entry or submenu (parent: its menu) */
    TES_CTL_ITEM,      /* menu entry (parent: its menu; 0 on any window: a
                          command directly on the window's menu bar) */
    TES_CTL_SEPARATOR, /* menu separator (parent: its menu) */
    TES_CTL_STRING,    /* fixed text shown exactly as given ('&' is no access key);
                          format "C" centres it in its width, "R" right-aligns it */
    TES_CTL_TEXT       /* multi-line text; format: the most characters it takes ("500"),
                          line breaks are CR LF in its value and count as two */
};

enum { /* control flags */
    TES_CF_DEFAULT = 0x01,  /* the window's default button */
    TES_CF_HIDDEN = 0x02,
    TES_CF_DISABLED = 0x04,
    TES_CF_READONLY = 0x08,
    TES_CF_VSCROLL = 0x10,  /* list: vertical scroll bar shown */
    TES_CF_WINDOWLIST = 0x20, /* menu: lists the open child windows */
    TES_CF_CHECKABLE = 0x40,  /* menu item: shows a check mark, its value "1" or "0"; choosing
                                 it flips the mark and is reported as TES_EV_ACCEPTED */
    TES_CF_FIT = 0x80         /* in a resizable window: the control keeps its share of the
                               window (its centre and size scale with the window, its
                               declared shape kept) and an image fits its picture into
                               it, keeping the picture's shape; a scrolled image
                               (TES_CF_VSCROLL) grows with the window instead and shows
                               its picture at the area's width */
};

enum { /* standard actions of buttons and menu items (run no procedure code) */
    TES_STD_NONE = 0,
    TES_STD_PRINTSETUP,
    TES_STD_CUT,
    TES_STD_COPY,
    TES_STD_PASTE,
    TES_STD_TILE,
    TES_STD_CASCADE,
    TES_STD_ARRANGE,
    TES_STD_HELPINDEX,
    TES_STD_HELPSEARCH,
    TES_STD_HELPONHELP,
    TES_STD_CLOSE /* closes the window (the frame: ends the program) */
};

/* A control. Positions are in dialog units of the window's font; a width or
 * height <= 0 is sized from the control's content. */
typedef struct TesControlDecl {
    int32_t kind;      /* TES_CTL_* */
    int32_t field;     /* > 0, unique in the window */
    int32_t parent;    /* field of its tab, option group or menu; 0 the window */
    int32_t x, y, width, height;
    const char* text;  /* caption ('&' marks the access key); image file */
    const char* format;/* entry picture, list format, "low..high" range; a menu
                          item's shortcut key ("Ctrl+Q", "F1"), shown in its menu */
    const char* tip;   /* help text: status bar zone 1 while focused or highlighted */
    int32_t standard;  /* TES_STD_* */
    uint32_t flags;    /* TES_CF_* */
} TesControlDecl;

typedef struct TesWindowDecl {
    const char* name;  /* "PROCEDURE$KIND", found by test hooks */
    const char* title;
    int32_t kind;      /* TES_WK_* */
    int32_t x, y, width, height; /* dialog units; x or y < 0: default position */
    const char* fontFace;        /* NULL: the desktop's sans font; "face,bold" and
                                    ",italic" add styles */
    int32_t fontPoints;          /* 0: 8 points */
    uint32_t flags;              /* TES_WF_* */
    const char* icon;            /* image file or resource; NULL none */
    const int32_t* statusZones;  /* widths of the status bar zones (DU, -1 stretches) */
    int32_t statusZoneCount;
    const TesControlDecl* controls;
    int32_t controlCount;
} TesWindowDecl;

/* Opens a window with its controls and queues TES_EV_OPENWINDOW for it.
 * The calling thread owns the window. A child window opened while the
 * thread's active window is a top-level window (a dialog over the frame)
 * opens as a top-level window over that one, modal to it, not inside the
 * frame beneath it. Escape in a window over the frame or in a child that
 * cannot be resized (a dialog) posts TES_EV_CLOSEWINDOW, as the window's
 * close button does. Returns its number (0 on failure). */
TSRUN_API TesWindow Tes_OPENwindow(const TesWindowDecl* decl);
/* Closes and destroys the window. The thread's previous window, if any,
 * becomes active again and receives TES_EV_GAINFOCUS. */
TSRUN_API void Tes_CLOSEwindow(TesWindow window);
/* Adds a control to an open window. Returns 0 or -1 (bad window/field). */
TSRUN_API int32_t Tes_AddControl(TesWindow window, const TesControlDecl* control);
/* The calling thread's active (most recently opened) window, 0 for none. */
TSRUN_API TesWindow Tes_ActiveWindow(void);

/* ---- events --------------------------------------------------------- */

enum { /* control events */
    TES_EV_ACCEPTED = 1,     /* value entered, button pressed, item chosen */
    TES_EV_NEWSELECTION = 2, /* list: another row selected (KEYCODE: the mouse key) */
    TES_EV_SCROLLUP = 3,     /* list requests one row up */
    TES_EV_SCROLLDOWN = 4,
    TES_EV_PAGEUP = 5,
    TES_EV_PAGEDOWN = 6,
    TES_EV_SCROLLTOP = 7,
    TES_EV_SCROLLBOTTOM = 8,
    TES_EV_SCROLLDRAG = 9,   /* thumb dragged; EventValue: 0..100 */
    TES_EV_ALERTKEY = 10,    /* an alerted key; KEYCODE, KEYCHAR */
    TES_EV_SELECTED = 11,    /* the control received the focus */
    TES_EV_TABCHANGING = 12, /* sheet: another tab chosen (EventValue: its number) */
    TES_EV_COMPLETED = 13,   /* posted by procedures: a validation pass ended */
    TES_EV_VIEWUP = 20,      /* list: the wheel asks the page one row up, the
                                selection staying on its record while shown */
    TES_EV_VIEWDOWN = 21,
    TES_EV_HEADERCLICK = 22, /* list: a column header clicked; EventValue: column (1-based) */
    /* window events (field 0) */
    TES_EV_OPENWINDOW = 0x201,
    TES_EV_CLOSEWINDOW = 0x202, /* ends the event loop after it is handled */
    TES_EV_CLOSEDOWN = 0x203,   /* the program is ending */
    TES_EV_GAINFOCUS = 0x204,
    TES_EV_TIMER = 0x205
};

/* Waits for the next event of window (the calling thread's window) with
 * the runtime lock released and returns its code; returns 0 once the loop is
 * over, i.e. on the call after a TES_EV_CLOSEWINDOW was returned. Values the
 * user changed in bound controls are stored before the event returns. */
TSRUN_API int32_t Tes_NextEvent(TesWindow window);
TSRUN_API int32_t Tes_EVENT(void);     /* the event being handled */
TSRUN_API int32_t Tes_FIELD(void);     /* its control, 0 for window events */
TSRUN_API int32_t Tes_ACCEPTED(void);  /* the field when the event is ACCEPTED, else 0 */
TSRUN_API int32_t Tes_KEYCODE(void);   /* key of ALERTKEY / NEWSELECTION events */
TSRUN_API int32_t Tes_KEYCHAR(void);
TSRUN_API int32_t Tes_EventValue(void);/* thumb position, tab number, ... */
/* The validation pass: visits the window's shown input controls (entries,
 * spin boxes, check boxes, option groups) in field order, giving each a
 * TES_EV_SELECTED and then a TES_EV_ACCEPTED event carrying its shown value
 * (so bound variables take it), and ends with TES_EV_COMPLETED (field 0).
 * Events the window receives meanwhile come first. Tes_SELECT on the window
 * during the pass stops it: that control keeps the focus and no COMPLETED
 * follows. Called by the window's owner. */
TSRUN_API void Tes_ValidateAll(TesWindow window);
TSRUN_API int32_t Tes_ValidateAllRunning(TesWindow window); /* 1 while a pass runs */
/* Queues an event for a window's owner (any thread may post). */
TSRUN_API void Tes_POST(TesWindow window, int32_t event, int32_t field);
/* Asks for event on key (TES_KEY_*) on a control (0: the whole window). */
TSRUN_API void Tes_ALERT(TesWindow window, int32_t field, int32_t keyCode);

/* Key codes: a Qt key number with modifier bits, and mouse keys. */
enum {
    TES_KEY_CTRL = 0x04000000,
    TES_KEY_SHIFT = 0x02000000,
    TES_KEY_ENTER = 0x01000004,
    TES_KEY_INSERT = 0x01000006,
    TES_KEY_DELETE = 0x01000007,
    TES_KEY_CTRLENTER = 0x05000004,
    TES_KEY_MOUSELEFT = 0x00F00001,
    TES_KEY_MOUSELEFT2 = 0x00F00002, /* double click */
    TES_KEY_MOUSERIGHT = 0x00F00003
};

/* ---- controls ------------------------------------------------------- */

/* Binds a control's value to procedure memory: a blank-padded text field of
 * length bytes, or a 32-bit integer (check box 0/1, option 1-based, spin,
 * progress, sheet tab). Tes_DISPLAY shows the variables; a value the user
 * entered is stored into the variable when its event is taken, unless the
 * program displayed the control after the user entered it (what is shown
 * wins: a value the program put there is not overwritten by older input). */
TSRUN_API void Tes_BindString(TesWindow window, int32_t field, char* variable, uint32_t length);
TSRUN_API void Tes_BindLong(TesWindow window, int32_t field, int32_t* variable);
/* Shows the bound variables of one control, or of all controls (field 0). */
TSRUN_API void Tes_DISPLAY(TesWindow window, int32_t field);
/* Puts the focus on a control (it receives TES_EV_SELECTED). */
TSRUN_API void Tes_SELECT(TesWindow window, int32_t field);
TSRUN_API void Tes_ENABLE(TesWindow window, int32_t field);
TSRUN_API void Tes_DISABLE(TesWindow window, int32_t field);
TSRUN_API void Tes_HIDE(TesWindow window, int32_t field);
TSRUN_API void Tes_UNHIDE(TesWindow window, int32_t field);

enum { /* properties (values as text) */
    TES_PROP_TEXT = 1,    /* caption; field 0: the window title */
    TES_PROP_VALUE,       /* the control's shown value */
    TES_PROP_SELECTED,    /* list row (1-based, 0 none); sheet tab; option radio */
    TES_PROP_ITEMS,       /* list: rows visible at once (read only) */
    TES_PROP_ROWS,        /* list: rows held (read only) */
    TES_PROP_THUMB,       /* list: thumb position 0..100 */
    TES_PROP_VSCROLL,     /* list: "1" scroll bar shown, "0" hidden */
    TES_PROP_ENABLED,     /* "1"/"0" */
    TES_PROP_HIDDEN,      /* "1"/"0" */
    TES_PROP_MAXIMIZED,   /* field 0: "1"/"0" */
    TES_PROP_RESIZABLE,   /* field 0: "1"/"0" (read only) */
    TES_PROP_XPOS,        /* field 0: window position and size in its dialog units; */
    TES_PROP_YPOS,        /* a control's when field > 0 */
    TES_PROP_WIDTH,
    TES_PROP_HEIGHT,
    TES_PROP_STATUS,      /* field = zone number (1-based): status bar text; window 0:
                             the program's frame */
    TES_PROP_TIMER,       /* field 0: timer period in hundredths, 0 stops */
    TES_PROP_FOCUS,       /* field 0: the focused control's field (read only) */
    TES_PROP_DEFAULT,     /* "1": the button becomes the default button */
    TES_PROP_TIP,         /* a control's or menu entry's help text */
    TES_PROP_FONT,        /* "face,points[,bold][,italic][,underline]" (write only); field 0:
                             the window's controls (its dialog units stay those of
                             the declared font) */
    TES_PROP_COLUMNS,     /* list: column widths in dialog units, "w1,w2,..."; a write
                             sets the resizable columns it names a width for */
    TES_PROP_MOUSEFOCUS   /* field 0: "1" when the focused control got the focus by a
                             mouse click, "0" by the keyboard or the program (read only) */
};
TSRUN_API void Tes_SetPropS(TesWindow window, int32_t field, int32_t property, const char* value);
/* Copies the value (NUL-terminated, cut to size-1) into buffer; returns the
 * full length of the value. */
TSRUN_API int32_t Tes_GetPropS(TesWindow window, int32_t field, int32_t property,
                               char* buffer, uint32_t size);
TSRUN_API int32_t Tes_GetPropL(TesWindow window, int32_t field, int32_t property);
TSRUN_API void Tes_SetPropL(TesWindow window, int32_t field, int32_t property, int32_t value);

/* Window placement in its own dialog units (the normal placement when the
 * window is maximised). */
TSRUN_API void Tes_GETPOSITION(TesWindow window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
TSRUN_API void Tes_SETPOSITION(TesWindow window, int32_t x, int32_t y, int32_t width, int32_t height);

/* Lists: the control shows exactly the rows it is given. A row is given as
 * its cells' raw texts, one per column of the list's format (extra cells are
 * not shown); the column's display picture formats them. */
TSRUN_API void Tes_ListClear(TesWindow window, int32_t field);
TSRUN_API void Tes_ListAppend(TesWindow window, int32_t field, const char* const* cells, int32_t count);
/* Replaces all rows at once: rows x columns cells, row by row. */
TSRUN_API void Tes_ListSetRows(TesWindow window, int32_t field, const char* const* cells,
                               int32_t rows, int32_t columns);

/* Popup menu at the mouse over the calling thread's window. Items are
 * separated by "|", "-" is a separator line, "&" marks the access key, a
 * leading "~" shows an item disabled. Returns the chosen item's number
 * (counting items, not separators), 0 when none was chosen. */
TSRUN_API int32_t Tes_POPUP(const char* items);
/* Wait cursor over the calling thread's windows (1), normal cursor (0). */
TSRUN_API void Tes_SetWaitCursor(int32_t wait);
/* The file the standard help actions show (an HTML file or ":/" resource). */
TSRUN_API void Tes_SetHelpFile(const char* path);
/* Loads the translations for the system locale (LANG, LC_ALL): Qt's own
 * (its dialogs and standard buttons) and the program's "<catalogue>_<lang>"
 * from the resources under ":/i18n". Declared texts of windows, menus, list
 * headers, popups and message boxes are then shown translated, while
 * procedures keep reading and comparing the declared texts. Returns 1 when
 * the program's translation was found, else 0 (the texts stay English). */
TSRUN_API int32_t Tes_LoadTranslations(const char* catalogue);
/* A text a procedure shows that is not declared (a message it composes), in
 * the program's language: its translation in the Windows character set when
 * the loaded translations have one (as for declared texts), else the text
 * itself. Translate a message's template, then fill in its values. The
 * result stays valid until the calling thread's next call. */
TSRUN_API const char* Tes_Translate(const char* text);

/* ---- message boxes -------------------------------------------------- */

enum { TES_BUTTON_OK = 1, TES_BUTTON_YES = 2, TES_BUTTON_NO = 4, TES_BUTTON_CANCEL = 64 };
enum { TES_ICON_NONE = 0, TES_ICON_INFORMATION = 1, TES_ICON_EXCLAMATION = 2,
       TES_ICON_QUESTION = 3, TES_ICON_HAND = 4 };
/* Shows a message box over the calling thread's window, which stays
 * inactive until it is answered; buttons is a sum of TES_BUTTON_* values,
 * defaultButton one of them. Returns the pressed button; closing the box
 * counts as Cancel when it has one, else as the default button. */
TSRUN_API int32_t Tes_MessageBox(const char* text, const char* caption, int32_t icon,
                                 int32_t buttons, int32_t defaultButton);

#ifdef __cplusplus
}
#endif
#endif
