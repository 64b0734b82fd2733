// The integrity checker. It reads raw page slots and checks what a page
// must satisfy before it parses it, parses under its own fatal hook so that
// what the parser rejects is reported rather than fatal, and only when
// every page could be read hands the tree to CheckTree for the key-level
// invariants.
#include "integrity_check.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "access.h"
#include "commit.h"
#include "data_file.h"
#include "data_file_open.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_image.h"
#include "regions.h"
#include "tree_check.h"
#include "tsrun_driver.h"

namespace zvl {

namespace {

// Checks a data file from the outside in and collects what it finds as lines of text.
// CheckIntegrity installs ThrowFault as the fatal hook while a Checker runs, so a fatal error in
// the called code comes back as a CheckerFault exception. Examine goes through the header, the
// pending log, the regions, the pages and finally the tree. Later stages compute with numbers that
// earlier ones have checked, so damage that would mislead them ends the examination early.
// CheckDataFileAt adds the opening of the file, with a second way in for files that OpenDataFile
// rejects as bad.
struct CheckerFault {
    std::string text;
};

// The text is copied into the exception, so it does not depend on the reporter's buffer during
// unwinding.
void ThrowFault(int32_t, const char* text) { throw CheckerFault{text}; }

// Restores the previous hook in the destructor, so it comes back on an exception as well. Copying
// is disabled because a copy would restore the hook a second time, and too early.
class CheckerMode {
public:
    CheckerMode() : previous_(Tes_SetFatalHook(&ThrowFault)) {}
    ~CheckerMode() { Tes_SetFatalHook(previous_); }
    CheckerMode(const CheckerMode&) = delete;
    CheckerMode& operator=(const CheckerMode&) = delete;

private:
    TesFatalHook previous_;
};

std::string HeaderFault(int code) {
    switch (code) {
        case check::kHeaderFraming: return "header image offset or length is wrong";
        case check::kHeaderRegions: return "region table is out of order, not whole pages, or beyond the file";
        case check::kHeaderRoot: return "root page lies outside every region";
        case check::kHeaderLog: return "pending-log pointers lie outside the file or below the data";
        default: return "header check " + std::to_string(code) + " failed";
    }
}

class Checker {
public:
    explicit Checker(DataFile* f) : f_(f) {}

    IntegrityReport Run() {
        // Refusing here also ensures that the DropCache below is not reached with uncommitted
        // changes in the file.
        if (f_->changed) {
            Problem("the file has uncommitted changes; only committed states are checked");
            return std::move(report_);
        }
        try {
            Examine();
        } catch (const CheckerFault& fault) {
            // Problems found before the fault stay in report_, so the caller gets the partial list
            // with the reason for stopping at its end.
            Problem("stopped by " + fault.text);
            // Whatever the interrupted call left half done is thrown away;
            // the next bracket reads the header afresh.
            DropCache(f_);
            std::memset(f_->header.magic, 0, sizeof f_->header.magic);
        }
        return std::move(report_);
    }

private:
    void Problem(std::string text) { report_.problems.push_back(std::move(text)); }

    void Examine() {
        length_ = OsFileLength(&f_->osFile);
        FileHeader disk;
        uint8_t raw[kHeaderSize];
        if (!ReadAt(&f_->osFile, 0, raw, kHeaderSize)) return;  // a new, empty file
        DecodeFileHeader(raw, &disk);
        if (!HasMagic(disk)) {
            bool zero = true;
            for (uint8_t b : raw) zero = zero && b == 0;
            if (!zero) Problem("the header is not one of this format (or the owner password is wrong)");
            return;
        }
        // Has to pass before the log pointers, regions and root page are used below. A result of 0
        // means no fault.
        if (int code = CheckFileHeader(disk, length_)) {
            Problem("header: " + HeaderFault(code));
            return;
        }
        if (disk.logStart != disk.logEnd) {
            // Set before the log is checked, so the report mentions a pending log even when that
            // log turns out to be broken.
            report_.pendingLog = true;
            std::string fault = CheckPendingLog(f_, disk);
            if (!fault.empty()) {
                Problem(fault);
                return;
            }
        }
        if (BeginAccess(f_) != 0) {
            Problem("the file could not be opened for access");
            return;
        }
        const FileHeader& h = f_->header;  // the logged state when a log is pending
        // raw holds the header as read from offset 0 before BeginAccess, not the logged one that h
        // may show.
        Reserved(raw);
        if (h.changeCount < 0) Problem("header: the change count " + std::to_string(h.changeCount) + " is negative");
        if (h.changeCount == 0 && NeverCommitted(h)) return;  // a file whose first commit never happened
        Regions(h);
        // CheckTree follows the same pages, so it runs only when each could be read. Otherwise
        // entries and depth stay 0 in the report.
        if (!Pages(h)) return;
        TreeReport tree = CheckTree(f_);
        for (std::string& p : tree.problems) Problem(std::move(p));
        report_.entries = tree.entries;
        report_.depth = tree.depth;
    }

    // The header's unused bytes (18-19, 32-35) are written as zero.
    void Reserved(const uint8_t* raw) {
        if (raw[18] != 0 || raw[19] != 0 || raw[32] != 0 || raw[33] != 0 || raw[34] != 0 || raw[35] != 0)
            Problem("header: its reserved bytes are not zero");
    }

    // A change count of 0 says no commit ever happened: then nothing else
    // in the header may say otherwise. True when it agrees; otherwise each
    // disagreement is a problem and the file is walked as a committed one.
    bool NeverCommitted(const FileHeader& h) {
        std::vector<std::string> lies;
        if (DataEnd(h) != kHeaderSize || h.regionEnd[0] != 0) lies.push_back("its regions hold pages");
        // Both 0 and -1 are accepted as the root of a file without commits.
        if (h.rootPage != 0 && h.rootPage != -1) lies.push_back("it names root page " + std::to_string(h.rootPage));
        for (uint8_t b : h.lastId)
            if (b != 0) {
                lies.push_back("its id counter has been used");
                break;
            }
        for (const std::string& lie : lies) Problem("header: the change count is 0 (never committed), but " + lie);
        return lies.empty();
    }

    void Regions(const FileHeader& h) {
        if (h.regionEnd[0] != 0 || h.regionStart[1] != h.regionEnd[0]) Problem("region 1 does not start at the base");
        for (int c = 2; c <= kClassCount; ++c) {
            // Starts and ends count units of 256 bytes, and a page of class c takes c units. If
            // region 2 ends at 10, region 3 may start at 10, 11 or 12; a start at 13 leaves a gap
            // of 3, room for a whole page.
            int32_t gap = h.regionStart[c] - h.regionEnd[c - 1];
            int32_t size = h.regionEnd[c] - h.regionStart[c];
            if (gap >= c)
                Problem("gap of " + std::to_string(gap) + " units below region " + std::to_string(c) +
                        " holds a whole page of the class");
            // An empty or one-page region must have no gap at all, so the looser limit above
            // applies only from two pages up.
            if (size <= c && gap != 0)
                Problem("region " + std::to_string(c) + " holds at most one page but does not touch the region below");
        }
        // A negative length_ switches this comparison off, as it does the one in Pages.
        if (length_ >= 0 && DataEnd(h) > length_)
            Problem("the data end " + std::to_string(DataEnd(h)) + " lies beyond the end of the file (" +
                    std::to_string(length_) + ")");
    }

    // Visits every page from the root; true when all of them could be read.
    bool Pages(const FileHeader& h) {
        struct Visit {
            int32_t page;
            int level;  // expected level, -1 for the root
            int32_t parent;
        };
        // The walk is breadth first. The root has no parent to predict its level, so -1 skips the
        // level test for it.
        std::deque<Visit> queue{{h.rootPage, -1, -1}};
        std::map<int32_t, int> seen;
        bool allRead = true;
        std::vector<uint8_t> slot;
        while (!queue.empty()) {
            Visit v = queue.front();
            queue.pop_front();
            std::string where = "page " + std::to_string(v.page) +
                                (v.parent < 0 ? " (root)" : " (child of " + std::to_string(v.parent) + ")");
            // A repeated page is not read or expanded again, which also ends the walk when child
            // pointers form a cycle.
            if (++seen[v.page] > 1) {
                Problem(where + " is reached more than once");
                allRead = false;
                continue;
            }
            const int c = ClassOfPage(h, v.page);
            if (c == 0) {
                Problem(where + " lies in no region");
                allRead = false;
                continue;
            }
            // The class comes from the region, not from the page itself. In a region 3 that starts
            // at page 10, slots begin at 10, 13 and 16; page 12 leaves remainder 2 and is
            // reported.
            if ((v.page - h.regionStart[c]) % c != 0) {
                Problem(where + " does not start a slot of region " + std::to_string(c));
                allRead = false;
                continue;
            }
            const int64_t home = PageOffset(v.page);
            const uint32_t size = uint32_t(c) * kUnitSize;
            // Only reported: the page may still be readable, so allRead stays true and the walk
            // goes on.
            if (home + size > DataEnd(h)) Problem(where + " lies beyond the data end");
            // home is where the page belongs, at is where its current bytes are read from, which
            // can differ while a log is pending. The end of the file is therefore tested against
            // at, the data end against home.
            const int64_t at = MapLogged(f_, home);
            if (length_ >= 0 && at + size > length_) {
                Problem(where + " lies beyond the end of the file");
                allRead = false;
                continue;
            }
            slot.assign(size, 0);
            ReadAt(&f_->osFile, at, slot.data(), size);
            const uint32_t stored = Get16(slot.data() + kStoredLengthAt);
            // Done before parsing, so ParsePage sees only images whose length suits the slot. A
            // class-3 slot has 768 bytes and accepts stored lengths from 513 to 768.
            if (RoundUpToUnit(stored) != size) {
                Problem(where + ": image of " + std::to_string(stored) + " bytes does not fill its class-" +
                        std::to_string(c) + " slot");
                allRead = false;
                continue;
            }
            if (GetI32(slot.data() + kImageOffsetAt) != home)
                Problem(where + ": image names the home " + std::to_string(GetI32(slot.data() + kImageOffsetAt)));
            ParsedPage parsed;
            // Caught here rather than in Run, so one damaged page costs only its own subtree and
            // the rest of the queue is still visited.
            try {
                parsed = ParsePage(slot.data(), size);
            } catch (const CheckerFault& fault) {
                Problem(where + ": " + fault.text);
                allRead = false;
                continue;
            }
            ++report_.pages;
            // The children of a page at the wrong level are not queued, since the levels expected
            // of them would be wrong too.
            if (v.level >= 0 && parsed.level != v.level) {
                Problem(where + ": level " + std::to_string(parsed.level) + ", expected " + std::to_string(v.level));
                allRead = false;
                continue;
            }
            // Recomputed as the 13 fixed bytes plus the size of each entry at this level. A
            // mismatch does not stop the walk.
            uint32_t estimate = kPageHeaderSize;
            for (const EntryPtr& e : parsed.entries) estimate += EntrySize(e.get(), parsed.level);
            if (parsed.storedEstimate != estimate)
                Problem(where + ": recorded size estimate " + std::to_string(parsed.storedEstimate) +
                        ", entries imply " + std::to_string(estimate));
            if (parsed.level > 0)
                for (const EntryPtr& e : parsed.entries) queue.push_back({e->child, parsed.level - 1, v.page});
        }
        // Counts the slots the regions have room for: a region 3 from 10 to 19 holds 9 / 3 = 3.
        uint64_t slots = 0;
        for (int c = 1; c <= kClassCount; ++c)
            if (h.regionEnd[c] > h.regionStart[c]) slots += uint64_t(h.regionEnd[c] - h.regionStart[c]) / c;
        // Compared only after a complete walk, because pages below a skipped one would look like
        // slots without a page. Repeats have cleared allRead by then, so seen holds exactly the
        // distinct pages reached.
        if (allRead && slots != seen.size())
            Problem(std::to_string(slots) + " slots in the regions, but the tree has " + std::to_string(seen.size()) +
                    " pages");
        return allRead;
    }

    DataFile* f_;
    IntegrityReport report_;
    int64_t length_ = -1;
};

}  // namespace

IntegrityReport CheckIntegrity(DataFile* f) {
    CheckerMode mode;
    return Checker(f).Run();
}

IntegrityReport CheckDataFileAt(const char* path, const char* password) {
    auto f = std::make_unique<DataFile>();
    int result = OpenDataFile(f.get(), path, kModeReadOnly | kShareDenyNone, password);
    IntegrityReport report;
    // OpenDataFile has refused the file, so only its OS file is opened here and the checker runs
    // on an otherwise fresh DataFile. If even that open fails, control falls through and the first
    // result is reported.
    if (result == kBadDataFile) {
        // Say what is wrong with it rather than only that it failed.
        DataFile raw;
        raw.readMode = 1;  // never writes, even when it finds a log
        if (OpenOsFile(&raw.osFile, path, kModeReadOnly | kShareDenyNone, password) == 0) {
            report = CheckIntegrity(&raw);
            // The refusal itself must show: without this line a file that cannot be opened could
            // come back with ok() true.
            if (report.ok()) report.problems.push_back("the file could not be opened (code 36)");
            return report;
        }
    }
    if (result != 0) {
        report.problems.push_back("cannot open the file: OS error " + std::to_string(result));
        return report;
    }
    report = CheckIntegrity(f.get());
    CloseDataFile(f.get());
    return report;
}

}  // namespace zvl
