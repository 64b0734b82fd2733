/*
 * The browse engine: one page-loaded list of one table in one order.
 *
 * Contract
 *   Job:     a BrowseList shows the records of its member's table through a
 *            read-only view (tsrun_file_statements.h) and keeps in memory exactly one
 *            page of rows, as many as its list control shows at once. Every
 *            scroll request reads the next or previous records and drops
 *            rows off the other end. Each row carries the position token of
 *            its record, so the page can be re-positioned on any visible row,
 *            the row's record re-read, and the row found again after the page
 *            was rebuilt.
 *   Owns:    its view, its rows, the saved position and the thumb tables of
 *            its orders; all freed with the object. The table's record buffer
 *            and declaration belong to the catalogue (catalogue_tables.h).
 *   Talks:   to the table only through the view and file statements, to its
 *            list control only through ListPort, and to the window or form
 *            around it only through BrowseOwner. Nothing here touches a
 *            widget, so tests drive the engine with fakes of both ports.
 *   Threads: one BrowseList is used by the thread of the procedure that made
 *            it. The record buffers, CallRequest and CallResponse it touches
 *            are process wide; procedure code runs under the runtime lock.
 *   Codes:   end of data (33) ends a read quietly. Any other read error shows
 *            standard message 35 naming the table and asks the owner to close
 *            the window; the rows already loaded are not trusted any more.
 *
 * The member table (browse_members.h) is all that differs between the nine
 * lists of the catalogue: table, projected fields, orders with their keys and
 * thumb fields, filter, child-list range, update form.
 */
#ifndef SARNOVAX_BROWSE_LIST_H
#define SARNOVAX_BROWSE_LIST_H

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "browse_members.h"
#include "data/table_stamps.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

namespace sarnovax {

constexpr uint32_t kPositionTokenSize = 512;
// The key cell of a record listed for its blank key (browse_blank.cpp).
inline constexpr const char* kBlankCell = "(blank)";

// One loaded row: the projected fields as their record bytes, one after the
// other in the member's order, then the record's position token (512 bytes,
// blank padded as the view returns it).
struct BrowseRow {
    std::string fields;
    std::string token;
};

// ViewUp and ViewDown (the mouse wheel) move the page one record and leave
// the selection on its record as long as the page still shows it.
enum class ScrollRequest : uint8_t { None, RowUp, RowDown, PageUp, PageDown, Top, Bottom, ViewUp, ViewDown };

class BrowseList;

// What the engine needs of its list control. It never scrolls by itself: it
// shows the rows it is given and reports requests, which the binding hands
// to the BrowseList's On... calls.
class ListPort {
public:
    virtual ~ListPort() = default;
    virtual int VisibleRows() = 0;                     // rows shown at once (>= 1)
    virtual int SelectedRow() = 0;                     // 1-based, 0 none
    virtual void SetSelectedRow(int row) = 0;
    // Shows the list's rows (RowCount, CellText); the token is never shown.
    virtual void ShowRows(const BrowseList& list) = 0;
    virtual void SetThumb(int position) = 0;           // 0..100
    virtual bool ScrollBarShown() = 0;
    virtual void ShowScrollBar(bool shown) = 0;
    virtual void PostNewSelection() = 0;               // queue a new selection notice
    virtual void PostScrollRequest(ScrollRequest request) = 0;  // queue top or bottom
};

// Ctrl+N: insert, like the Insert key (the window alerts it on every control).
constexpr int32_t kKeyInsertNew = TES_KEY_CTRL | 0x4E;

enum class BrowseButton : uint8_t { Insert = 1, Change = 2, Delete = 3, Select = 4 };

// What the engine needs of the window or form around the list.
class BrowseOwner {
public:
    virtual ~BrowseOwner() = default;
    // The text of the selected tab of the window's sheet ("" when none).
    virtual std::string SheetValue() { return {}; }
    // The window's got-focus flag (a form shares one among its lists).
    virtual bool GotFocus() { return false; }
    virtual bool SelectMode() { return false; }
    virtual void SetWaitCursor(bool /*wait*/) {}
    // Change and Delete (and a locator entry) are usable only with rows.
    virtual void EnableRowActions(bool /*enabled*/) {}
    // Post close window to the procedure's window (after a read error).
    virtual void CloseWindow() = 0;
    // Context menu at the mouse; the chosen item's number, 0 none.
    virtual int Popup(const std::string& /*items*/) { return 0; }
    // Press a button (it receives an accepted event).
    virtual void PressButton(BrowseButton /*button*/) {}
    // Runs the update form on this thread; CallRequest is set before and
    // CallResponse read after.
    virtual void RunUpdateForm() = 0;
    virtual void FocusList() {}
    // The window (browse) or the whole form (child list) is refreshed.
    virtual void RefreshWindow() = 0;
    // A window whose list can be filtered: its context menu offers
    // "Filter..." (EditFilter) and, while a filter is on, "Show All"
    // (ClearFilter).
    virtual bool Filterable() { return false; }
    virtual void EditFilter() {}
    virtual void ClearFilter() {}
};

class BrowseList {
public:
    // The view is made here and opened by the first refresh. A child list
    // binds its range value by name (thread scope) for its filter.
    BrowseList(const BrowseMember& member, ListPort& list, BrowseOwner& owner);
    ~BrowseList();
    BrowseList(const BrowseList&) = delete;
    BrowseList& operator=(const BrowseList&) = delete;

    // ---- requests reported by the list control
    void OnScroll(ScrollRequest request);
    void OnThumbDrag(int thumb);
    void OnNewSelection(bool rightClick);
    // True when the key was one of the list's command keys.
    bool OnAlertKey(int32_t keyCode);

    // ---- the engine's operations
    void FillRows();
    void RefreshPage(int mode);        // 1 at view's record, 4 from the end, else around rows
    void LocateByKey(int mode);        // 1 current record, 2 key value in buffer, else start
    void ResetView();
    void CheckSortAndReset();
    void BuildThumbTable();
    void PlaceThumb();
    void LoadSelectedRecord();
    void PostNewSelection();
    // CheckSortAndReset and the list's thumb: the list's share of a window
    // refresh (the owner redisplays and clears its got-focus flag).
    void RefreshList();

    // The sort order (1-based) whose key field is projected field `column`
    // (0-based) and that a sheet tab chooses; 0 when there is none.
    int OrderOfColumn(size_t column) const;

    // ---- typed locators (orders whose SortOrderDef has one)
    bool HasLocator() const;           // the current order has a locator entry
    // Empties the current order's locator field in the record buffer
    // (blanks, a date 0); the window then shows the entry empty.
    void ClearLocator();
    // The locator entry was accepted; its value is already in the key field.
    // Returns true when the page was moved to the typed value.
    bool OnLocatorAccepted();
    // A typed key that the list hands on to the locator entry: the current
    // order has one and the key has a printable Windows-1252 character.
    bool ForwardsTypedKey(int32_t keyChar) const;

    // ---- buttons: each starts with LoadSelectedRecord
    void Insert();
    void Change();
    void Delete();

    // ---- a record filter. While a source is set, the list shows only the
    // records it visits (each the table's current record when visited), in
    // every order: the matching records are collected once into an
    // in-memory order of their position strings in the order's key, and
    // the pages, thumb and locators work over that order, reading only
    // matching records. The source is run again when the order changes,
    // after an update form, and when the window gets the focus back and a
    // station has committed to the list's table or to one the source also
    // reads (alsoReads; table_stamps.h) since the records were collected.
    // An empty source shows the whole table again.
    using RecordSource = std::function<int32_t(const std::function<void()>& visit)>;
    void SetRecordSource(RecordSource source, std::span<const TableId> alsoReads = {});
    bool Filtered() const { return static_cast<bool>(source_); }
    // The records the filter kept in the current order (after a refresh).
    size_t FilteredCount() const { return source_ ? memoryTokens_.size() : 0; }

    std::string ContextMenuText() const;
    // The member's Bible order is chosen from the context menu ("Sort by
    // Bible order", "Sort as Entered"); the next refresh applies it.
    bool InBibleOrder() const { return bibleOrderOn_; }
    void SetBibleOrder(bool on) { bibleOrderOn_ = on && member_.bibleOrder != nullptr; }

    // ---- state, for the binding and for tests
    const BrowseMember& Member() const { return member_; }
    const std::vector<BrowseRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int CurrentRow() const { return currentRow_; }
    int SortOrder() const { return sortOrder_; }
    int ThumbPosition() const { return thumb_; }
    int FillCountLeft() const { return fillCount_; }
    int32_t LocalResponse() const { return localResponse_; }
    bool SelectionPosted() const { return selectionPosted_; }
    // Entry i (1..100) of the current order's thumb table as key field bytes
    // (a date as its decimal day number); empty when the order has none or
    // it is not built yet.
    std::string ThumbEntry(int i) const;
    // The text of projected field `column` (0-based) of a row (1-based) as
    // the list control's cell: text as stored, numbers in decimal.
    std::string CellText(int row, size_t column) const;

    // Test and binding seam: the range value of a child list (its title).
    const char* RangeValue() const { return rangeValue_.data(); }

private:
    struct ThumbTable {
        std::vector<std::string> text;     // 100 key images (field bytes)
        std::vector<int32_t> dates;        // or 100 day numbers
    };
    const SortOrderDef& Order() const;
    const FieldLayout* KeyField() const;
    int ChooseOrder();
    void AfterScroll();
    BrowseRow BuildRow();
    void CopyRowToBuffer(int row);
    bool ReadFailed(int32_t code);            // reports errors other than 33
    void OpenView(bool atKeyValue);
    void ShowContextMenu();
    void Option(const char* text);
    void SetFixedThumb();
    void CallForm(int32_t request, BrowseButton button);
    std::string Token();
    void ResetTo(const std::string& token);
    // NEXT and PREVIOUS of the view, or of the in-memory order.
    int32_t ReadNext();
    int32_t ReadPrevious();
    int32_t ReadMemoryAt(long index);
    void LoadMemoryOrder(const std::string& current, bool atCurrent);
    // The blank records of an order that lists them (browse_blank.cpp).
    bool ListsBlankRecords() const;
    bool KeyFieldBlank() const;               // in the record buffer
    bool IsBlankToken(const std::string& token) const;
    void FindBlankRecords();
    int32_t ReadBlank(long index, int step);
    int32_t ReadNextWithBlanks();
    int32_t ReadPreviousWithBlanks();
    // Reads a row's record again: by the view, or a blank one by number.
    int32_t Reget(const std::string& token);
    bool InMemory() const { return source_ || Order().memoryKey != nullptr; }
    // The filtered order (browse_filter.cpp).
    void OpenFiltered(bool atKeyValue);
    void CollectFiltered();
    long FilteredIndex(const std::string& token) const;  // first not before token
    void PlaceFilteredThumb();
    void DragFilteredThumb(int thumb);
    void Show();

    const BrowseMember& member_;
    const CatalogueTable& table_;
    ListPort& list_;
    BrowseOwner& owner_;
    TesView* view_ = nullptr;

    std::vector<BrowseRow> rows_;
    int currentRow_ = 0;
    int fillCount_ = 0;
    int fillDirection_ = 2;
    ScrollRequest lastRequest_ = ScrollRequest::None;
    bool addRows_ = true;
    int sortOrder_ = 0;
    int previousSortOrder_ = 0;
    bool resetNeeded_ = false;
    std::string savedPosition_;
    int thumb_ = 0;
    std::vector<ThumbTable> thumbTables_;
    bool selectionPosted_ = false;
    bool failed_ = false;                      // a read error was reported
    int32_t localResponse_ = 2;
    std::array<char, 51> rangeValue_{};
    // An in-memory order: the record-order positions of the range's records
    // in sort order, and where the reads stand. memoryAt_ -1 is the start
    // (NEXT reads the first, PREVIOUS the last); after a RESET (memoryFresh_)
    // either read returns the record at memoryAt_ itself.
    bool bibleOrderOn_ = false;
    std::vector<std::string> memoryTokens_;
    long memoryAt_ = -1;
    bool memoryFresh_ = true;
    // The records the order's key leaves out for their blank key field, as
    // position tokens, listed before the key's first entry. blankAt_ is the
    // one last read (-1: the reads are in the key); after a RESET to one
    // (blankFresh_) either read returns it; atStart_: the view was set to
    // the start of the order and nothing was read since.
    std::vector<std::string> blankTokens_;
    long blankAt_ = -1;
    bool blankFresh_ = false;
    bool atStart_ = false;
    // The filter's source, and the order its records were collected for
    // (0: to be collected again).
    RecordSource source_;
    int filteredOrder_ = 0;
    // The tables the source reads, and what they were when it last ran
    // (collectedValid_ false: they could not be vouched for).
    std::vector<TableId> sourceTables_;
    std::vector<TableStamp> collectedStamps_;
    bool collectedValid_ = false;
    bool FilteredStillCurrent();
};

}  // namespace sarnovax

#endif
