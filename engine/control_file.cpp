// The transaction control file: markers, registration of transaction ids,
// and the recovery question whether a pending log's transaction is still
// registered (the rules are in control_file.h).
#include "control_file.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "btree.h"
#include "commit.h"
#include "data_file.h"
#include "data_file_open.h"
#include "os_errors.h"
#include "os_file.h"

namespace zvl {

namespace {

// Mode of the commit's open: exclusive create, read and write.
constexpr uint32_t kCommitOpenMode = kModeCreate | kShareDenyNone | kModeReadWrite;
// Mode of recovery's open: read only, shared.
constexpr uint32_t kRecoveryOpenMode = kShareDenyNone | kModeReadOnly;

constexpr auto kRetryPause = std::chrono::milliseconds(10);

std::atomic<uint32_t> waitLimitMs{5000};
std::atomic<uint64_t> waits{0};

// The control file this process holds for a commit, if any.
HeldControlFile* heldNow = nullptr;
std::string heldPath;

// Recovery of a control file never asks another control file: a marker in
// a control file (or one naming its own file) would otherwise recurse.
int checkDepth = 0;

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool IdRegistered(DataFile* control, TransactionId id) {
    // A control file created but never committed has no tree yet, and a
    // reader must not build one.
    if (control->header.changeCount == 0) return false;
    EntryPtr key = MakeIdKey(id);
    return FindEntry(control, key.get()) != nullptr;
}

}  // namespace

std::string DefaultControlFilePath() {
    const char* env = std::getenv("ZVL_TCF");
    return env != nullptr && env[0] != '\0' ? std::string(env) : std::string(kDefaultControlFilePath);
}

EntryPtr MakeMarker(TransactionId id, const std::string& controlPath) {
    EntryPtr e = NewEntry(1, static_cast<uint32_t>(4 + controlPath.size() + 1));
    uint8_t* b = e->bytes();
    b[0] = kMarkerKey;
    PutLe32(b + 1, id);
    std::memcpy(b + 5, controlPath.data(), controlPath.size());
    b[5 + controlPath.size()] = 0;
    return e;
}

bool ReadMarker(const Entry* marker, TransactionId* id, std::string* controlPath) {
    if (marker->keyLength != 1 || marker->bytes()[0] != kMarkerKey) return false;
    const uint32_t n = marker->payloadLength();
    const uint8_t* p = marker->payload();
    // The id, at least one path byte, and the terminating zero as the only
    // zero byte of the path.
    if (n < 6 || p[n - 1] != 0) return false;
    const void* firstZero = std::memchr(p + 4, 0, n - 4);
    if (firstZero != p + n - 1) return false;
    *id = GetLe32(p);
    controlPath->assign(reinterpret_cast<const char*>(p + 4), n - 5);
    return true;
}

EntryPtr MakeIdKey(TransactionId id) {
    EntryPtr e = NewEntry(4, 0);
    PutLe32(e->bytes(), id);
    return e;
}

TransactionId NewTransactionId(DataFile* control) {
    TransactionId id = static_cast<TransactionId>(std::time(nullptr));
    while (IdRegistered(control, id)) ++id;
    return id;
}

HeldControlFile::HeldControlFile() : file_(std::make_unique<DataFile>()) {}

HeldControlFile::~HeldControlFile() { Close(); }

int HeldControlFile::Open(const std::string& path) {
    Close();
    if (path.empty() || path.size() > kMaxControlPathLength) return kOsPathNotFound;
    InitDataFile(file_.get());
    int r = OpenDataFile(file_.get(), path.c_str(), kCommitOpenMode, nullptr);
    if (r != 0) {
        CloseDataFile(file_.get());
        return r;
    }
    open_ = true;
    heldNow = this;
    heldPath = path;
    return 0;
}

int HeldControlFile::Register(TransactionId* id) {
    *id = NewTransactionId(file_.get());
    InsertEntry(file_.get(), MakeIdKey(*id));
    return CommitDataFile(file_.get());
}

int HeldControlFile::Remove(TransactionId id) {
    EntryPtr key = MakeIdKey(id);
    DeleteEntry(file_.get(), FindEntry(file_.get(), key.get()));
    return CommitDataFile(file_.get());
}

void HeldControlFile::Close() {
    if (!open_) return;
    open_ = false;
    if (heldNow == this) {
        heldNow = nullptr;
        heldPath.clear();
    }
    CloseDataFile(file_.get());
}

bool TransactionRegistered(DataFile* f) {
    if (checkDepth > 0) return false;
    ++checkDepth;
    struct Leave {
        ~Leave() { --checkDepth; }
    } leave;

    const uint8_t markerKey = kMarkerKey;
    EntryPtr key = MakeEntry(&markerKey, 1, nullptr, 0);
    const Entry* marker = FindEntry(f, key.get());
    TransactionId id = 0;
    std::string path;
    if (marker == nullptr || !ReadMarker(marker, &id, &path)) return false;

    if (heldNow != nullptr && heldPath == path) return IdRegistered(heldNow->file(), id);

    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DataFile control;
        int r = OpenDataFile(&control, path.c_str(), kRecoveryOpenMode, nullptr);
        if (r == 0) {
            bool registered = IdRegistered(&control, id);
            CloseDataFile(&control);
            return registered;
        }
        CloseDataFile(&control);
        if (r == kOsFileNotFound || r == kOsPathNotFound) return false;
        waits.fetch_add(1);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (r != kOsSharingViolation && waited >= std::chrono::milliseconds(waitLimitMs.load()))
            InternalError(check::kControlFileUnreadable);
        std::this_thread::sleep_for(kRetryPause);
    }
}

uint32_t SetControlFileWaitLimit(uint32_t milliseconds) { return waitLimitMs.exchange(milliseconds); }

uint64_t ControlFileWaits() { return waits.load(); }

}  // namespace zvl
