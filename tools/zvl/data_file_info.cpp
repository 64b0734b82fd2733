// Reading and describing a data file's header.
#include "data_file_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli.h"
#include "errors.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"

namespace zvl::tool {
namespace {

// An OsFile closed whatever happens.
struct OpenFile {
    zvl::OsFile f;
    // Initialising here means the destructor always closes a set-up handle, even when OpenOsFile
    // fails and ReadHeader returns early.
    OpenFile() { InitOsFile(&f); }
    ~OpenFile() { CloseOsFile(&f); }  // also wipes and frees the key schedule
};

// Puts words to the number CheckFileHeader returns. A number without a case gets the general
// phrase, and the caller prints the number beside it, so a new check is still identifiable.
const char* CheckMeaning(int check) {
    switch (check) {
        case check::kHeaderFraming: return "the header's own offset or length is wrong";
        case check::kHeaderRegions: return "the region table is out of order, not whole pages, or reaches past the file";
        case check::kHeaderRoot: return "the root page lies in no region";
        case check::kHeaderLog: return "the pending-log pointers lie outside the file or below the data";
        default: return "the header is inconsistent";
    }
}

// Reads the header with the given password (empty: none) under the
// reader's lock. Returns 1 when
// 512 bytes were read, 0 when the file is shorter; an OS error number
// (negated) when it cannot be opened.
int ReadHeader(const std::string& path, const std::string& password, uint8_t (&bytes)[kHeaderSize]) {
    OpenFile file;
    const int opened = OpenOsFile(&file.f, path.c_str(), kModeReadOnly | kShareDenyNone,
                                  password.empty() ? nullptr : password.c_str());
    // Negating keeps error numbers apart from the 0 and 1 that a read gives: error 2 comes back as
    // -2, and the caller turns the sign again for DescribeError.
    if (opened != 0) return -opened;
    // Under the lock a reader's access bracket takes, so the header is not
    // read half written by a committing station.
    LockRegion(&file.f, 0, true, true);
    const int got = ReadAt(&file.f, 0, bytes, kHeaderSize);
    UnlockRegion(&file.f, 0, true);
    return got;
}

// The id is stored high byte first: bytes 0, 0, 1, 2 give 1 << 8 | 2 = 258. The top bytes are
// widened to unsigned first, because a byte of 128 or more shifted by 24 would not fit a signed
// int.
uint32_t LastId(const FileHeader& h) {
    return uint32_t{h.lastId[0]} << 24 | uint32_t{h.lastId[1]} << 16 | uint32_t{h.lastId[2]} << 8 | h.lastId[3];
}

}  // namespace

// Works from the outside in: file type, raw header, mark, password, facts, and the consistency
// check last. The facts are printed before the check, so a damaged header is still described, and
// the arithmetic on its fields must cope with nonsense values.
int DescribeDataFile(const std::string& path, const std::string& password, std::ostream& out, std::ostream& err) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        err << "zvl: " << path << ": " << std::strerror(errno) << "\n";
        return kExitCannotStart;
    }
    if (!S_ISREG(st.st_mode)) {
        err << "zvl: " << path << ": not a regular file\n";
        return kExitCannotStart;
    }
    const int64_t length = st.st_size;
    uint8_t bytes[kHeaderSize];
    // The first read goes without the password even if one was given, so a plain file is reported
    // as not enciphered whatever password came with it.
    int read = ReadHeader(path, "", bytes);
    if (read < 0) {
        err << "zvl: " << DescribeError(path, "", -read) << "\n";
        return kExitCannotStart;
    }
    out << "file:           " << path << "\n"
        << "size:           " << length << " bytes\n";
    // Zero covers lengths from 0 to 511 bytes. Only the empty file counts as success; one of 100
    // bytes fails.
    if (read == 0) {
        if (length == 0) {
            out << "header:         none yet (an empty file, which the driver sets up on first use)\n";
            return kExitOk;
        }
        err << "zvl: " << path << ": " << length << " bytes, too short for a header: not a data file\n";
        return kExitFailed;
    }
    FileHeader h;
    DecodeFileHeader(bytes, &h);
    bool enciphered = false;
    if (!HasMagic(h)) {
        if (password.empty()) {
            out << "enciphered:     yes, or not a data file (the header check fails without a password)\n";
            err << "zvl: " << path
                << ": the header is enciphered or foreign; give the owner password (ZVL_OWNER or --ask-owner)\n";
            return kExitFailed;
        }
        read = ReadHeader(path, password, bytes);
        if (read == 1) DecodeFileHeader(bytes, &h);
        // The header is decoded again only after a full read, so a failed open, a short read and a
        // wrong password all end in the same error 36.
        if (read != 1 || !HasMagic(h)) {
            out << "enciphered:     not readable with this password\n";
            err << "zvl: " << DescribeError(path, "", 36) << "\n";
            return kExitFailed;
        }
        enciphered = true;
    }
    out << "enciphered:     " << (enciphered ? "yes" : "no") << "\n"
        << "change count:   " << h.changeCount << (h.changeCount == 0 ? " (never committed)" : "") << "\n"
        << "last id:        " << LastId(h) << "\n"
        << "root page:      " << h.rootPage << "\n"
        << "data end:       " << DataEnd(h) << "\n";
    int64_t pages = 0;
    int regions = 0;
    std::string perClass;
    // A page of class c takes c units, so the loop must start at 1: class 0 would divide by zero
    // below.
    for (int c = 1; c <= kClassCount; ++c) {
        // Widened before subtracting so that extreme values in a damaged header cannot overflow.
        // For class 2 from 4 to 10 the span is 6 units, which makes 3 pages.
        const int64_t span = int64_t{h.regionEnd[c]} - h.regionStart[c];
        if (span == 0) continue;
        ++regions;
        // A region that ends before it starts is still listed as in use but adds no pages, so it
        // cannot lower the total.
        const int64_t n = span > 0 ? span / c : 0;
        pages += n;
        perClass += (perClass.empty() ? "" : ", ") + std::to_string(c * kUnitSize) + "-byte slots: " +
                    std::to_string(n);
    }
    out << "pages:          " << pages << "\n"
        << "regions in use: " << regions << (perClass.empty() ? "" : " (" + perClass + ")") << "\n"
        << "pending log:    ";
    if (h.logEnd != h.logStart) {
        out << "yes, " << (int64_t{h.logEnd} - h.logStart) << " bytes at " << h.logStart
            << " (an interrupted commit, completed by the next open)\n";
    } else {
        out << "none\n";
    }
    // The check gets the file's real length, which is how a log or region reaching past the end is
    // found, something the header alone cannot show.
    const int failed = CheckFileHeader(h, length);
    if (failed != 0) {
        out << "header check:   fails\n";
        err << "zvl: " << path << ": the header is damaged (check " << failed << ": " << CheckMeaning(failed) << ")\n";
        return kExitFailed;
    }
    out << "header check:   sound\n";
    return kExitOk;
}

}  // namespace zvl::tool
