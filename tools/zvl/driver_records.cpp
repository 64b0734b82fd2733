// ADD, the sequence reads and memo values through ZARVELIN.
#include "driver_records.h"

#include <cctype>
#include <cstring>

#include "zarvelin.h"

namespace zvl::tool {
namespace {

// BLOBSETPROPERTY's size property.
constexpr const char* kBlobSizeProperty = "31929";

// Compares byte by byte under the current C locale. The casts matter because tolower is undefined
// for negative values, which a plain char above 127 can be.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// The first key in schema order whose name or label matches wins, so an earlier key's label goes
// before a later key's name.
int FindKey(const TableSchema& schema, const std::string& label) {
    for (size_t i = 0; i < schema.keys.size(); ++i) {
        if (SameIgnoringCase(schema.keys[i].name, label) || SameIgnoringCase(schema.keys[i].label, label))
            return static_cast<int>(i);
    }
    return -1;
}

// When both options are set the transaction wins and no stream is started. End tests them in the
// same order, so each start meets its own finish.
bool DriverSink::Begin(std::string& error) {
    if (transaction_) {
        const int32_t code = table_.Call(ZVL_OP_LOGOUT).code;
        if (code != 0) {
            error = table_.Describe(code) + " (starting the transaction)";
            return false;
        }
    } else if (stream_) {
        const int32_t code = table_.Call(ZVL_OP_STREAM).code;
        if (code != 0) {
            error = table_.Describe(code) + " (starting the stream)";
            return false;
        }
    }
    return true;
}

// A stream is flushed whether or not the import completed, and only a transaction is undone when
// it stopped early. With neither option code stays 0 and there is nothing to finish.
bool DriverSink::End(bool completed, std::string& error) {
    int32_t code = 0;
    if (transaction_ && !completed) {
        // A stopped import under a transaction keeps nothing.
        code = table_.Call(ZVL_OP_ROLLBACK).code;
        if (code != 0) {
            error = table_.Describe(code) + " (rolling the transaction back)";
            return false;
        }
        discarded_ = true;
        return true;
    }
    if (transaction_) {
        code = table_.Call(ZVL_OP_COMMIT).code;
        // A commit that fails has rolled the whole transaction back.
        if (code != 0) discarded_ = true;
    } else if (stream_) {
        // Add may have found the stream broken already and given its error then. A failing FLUSH
        // is in that case no news and End succeeds. Otherwise the loss is looked up now, so that
        // LostAdded can answer after End.
        const bool reported = broken_;
        code = table_.Call(ZVL_OP_FLUSH).code;
        if (code != 0 && reported) return true;  // the failure the import has already told of
        if (code != 0) NoteBrokenStream();
    }
    if (code != 0) {
        error = table_.Describe(code) + (transaction_ ? " (committing the transaction)" : " (flushing the stream)");
        return false;
    }
    return true;
}

// Runs at most one successful lookup: once broken_ is set, later failures leave the first count
// alone. An empty answer means the stream still stands.
void DriverSink::NoteBrokenStream() {
    if (!stream_ || broken_) return;
    const std::string lost = table_.Call(ZVL_OP_SEND, {}, {"STREAMLOST"}).text;
    if (lost.empty()) return;  // a refusal of this record alone
    broken_ = true;
    lost_ = std::stoull(lost);
}

// Leaves *lost untouched when it returns false.
bool DriverSink::LostAdded(uint64_t* lost) const {
    if (broken_) *lost = lost_;
    return broken_;
}

// record must hold at least recordLength() bytes, and memoValues one value per memo in schema
// order, with "" for an empty one. Memos are put in place before ADD, which is the call that
// stores the record together with them.
bool DriverSink::Add(const uint8_t* record, const std::vector<std::string>& memoValues, std::string& error) {
    OwnedDeclaration& d = table_.declaration();
    std::memcpy(d.record(), record, d.recordLength());
    const TableSchema& s = table_.schema();
    for (size_t i = 0; i < s.memos.size(); ++i) {
        const MemoSchema& m = s.memos[i];
        const std::string& v = memoValues[i];
        // The driver counts memos from 1, the schema's vector from 0.
        const intptr_t number = static_cast<intptr_t>(i + 1);
        if (!m.binary) {
            char* buffer = d.memo(i)->buffer;
            if (buffer != nullptr && m.size > 0) {
                // The blanks wipe the previous record's text, and the value goes over them. With
                // size 12, "first note" becomes its 10 characters and two blanks, and a longer
                // value is cut at 12.
                std::memset(buffer, ' ', m.size);
                std::memcpy(buffer, v.data(), std::min<size_t>(v.size(), m.size));
            }
            continue;
        }
        // The size is set for every record, even to 0, so that a value left by the record before
        // does not stay. BLOBSET takes an inclusive range, 0 to 3 for four bytes, and an empty
        // value has no such range, hence the test below.
        int32_t code = table_.Call(ZVL_OP_BLOBSETPROPERTY, {number}, {std::to_string(v.size()), kBlobSizeProperty}).code;
        if (code == 0 && !v.empty()) {
            code = table_.Call(ZVL_OP_BLOBSET, {number, 0, static_cast<intptr_t>(v.size()) - 1}, {v}).code;
        }
        if (code != 0) {
            error = table_.Describe(code) + " (memo \"" + m.name + "\")";
            NoteBrokenStream();
            return false;
        }
    }
    const int32_t code = table_.Call(ZVL_OP_ADD).code;
    if (code != 0) {
        error = table_.Describe(code);
        NoteBrokenStream();
        return false;
    }
    return true;
}

// Turns a DamagedFile thrown during the read into an ordinary failure, and damaged() lets the
// caller tell it from other errors. Exceptions of other types pass through.
bool DriverSource::Next(const uint8_t*& record, const std::vector<std::string>*& memoValues, std::string& error) {
    try {
        return NextRecord(record, memoValues, error);
    } catch (const DamagedFile& damage) {
        damaged_ = true;
        error = damage.what();
        return false;
    }
}

// The end of the sequence and a failure both return false, and only a failure writes to error, so
// the caller should pass it in empty. On success the two pointers lead into the declaration's
// buffer and memos_, which the next call overwrites.
bool DriverSource::NextRecord(const uint8_t*& record, const std::vector<std::string>*& memoValues,
                              std::string& error) {
    const TableSchema& s = table_.schema();
    OwnedDeclaration& d = table_.declaration();
    // The sequence is positioned once, on the first call. SETKEY gets the address of the key block
    // inside the declaration, which stays put as long as the table does.
    if (!started_) {
        started_ = true;
        const DriverResult r =
            key_ < 0 ? table_.Call(ZVL_OP_SETFILE)
                     : table_.Call(ZVL_OP_SETKEY, {reinterpret_cast<intptr_t>(d.key(static_cast<size_t>(key_)))});
        if (r.code != 0) {
            error = table_.Describe(r.code) + " (starting the sequence)";
            return false;
        }
    }
    const int32_t code = table_.Call(ZVL_OP_NEXT).code;
    if (code == ZVL_ERR_NO_RECORD) return false;  // the end of the sequence
    if (code != 0) {
        error = table_.Describe(code);
        return false;
    }
    // Starts from empty texts, so a memo without a buffer or with a BLOB of size 0 does not show
    // the previous record's value.
    memos_.assign(s.memos.size(), std::string());
    for (size_t i = 0; i < s.memos.size(); ++i) {
        const MemoSchema& m = s.memos[i];
        const intptr_t number = static_cast<intptr_t>(i + 1);
        if (!m.binary) {
            const char* buffer = d.memo(i)->buffer;
            // Takes all m.size characters, trailing blanks included.
            if (buffer != nullptr) memos_[i].assign(buffer, m.size);
            continue;
        }
        const DriverResult size = table_.Call(ZVL_OP_BLOBSIZE, {number});
        if (size.code == 0 && size.value > 0) {
            // The range is inclusive: a size of 4 asks for bytes 0 to 3. A size of 0 never gets
            // here and leaves the memo empty.
            const DriverResult bytes = table_.Call(ZVL_OP_BLOBGET, {number, 0, size.value - 1});
            if (bytes.code != 0) {
                error = table_.Describe(bytes.code) + " (memo \"" + m.name + "\")";
                return false;
            }
            memos_[i] = bytes.text;
        } else if (size.code != 0) {
            error = table_.Describe(size.code) + " (memo \"" + m.name + "\")";
            return false;
        }
    }
    record = d.record();
    memoValues = &memos_;
    return true;
}

}  // namespace zvl::tool
