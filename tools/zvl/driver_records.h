// Records and memos between the tool's record flow and the driver.
//
// DriverSink adds records with ADD: the record image goes into the
// declaration's record buffer, a text memo's value into the memo buffer the
// driver gave its MemoBlock, a binary memo's value through BLOBSETPROPERTY
// (its size) and BLOBSET (its bytes). With the stream option the adds run
// inside STREAM ... FLUSH, with the transaction option inside
// LOGOUT ... COMMIT. A stream whose commit failed loses the records added
// since its last commit; the driver says how many (SEND "STREAMLOST"). A
// transaction whose commit failed keeps none.
//
// DriverSource reads in record order (SETFILE) or in a key's order
// (SETKEY), one NEXT per record until the driver answers 33 (no record
// that way); memo values come back from the memo buffers and, for binary
// memos, through BLOBSIZE and BLOBGET.
//
// Both work on an open DriverTable; every failure is the driver's code in
// the tool's words (DriverTable::Describe).
#ifndef ZVL_TOOL_DRIVER_RECORDS_H
#define ZVL_TOOL_DRIVER_RECORDS_H

#include <string>
#include <vector>

#include "driver_table.h"
#include "record_flow.h"

namespace zvl::tool {

// The key whose name or label is label (ignoring case), or -1.
int FindKey(const TableSchema& schema, const std::string& label);

class DriverSink : public RecordSink {
public:
    DriverSink(DriverTable& table, bool stream, bool transaction)
        : table_(table), stream_(stream), transaction_(transaction) {}
    bool Begin(std::string& error) override;
    bool End(bool completed, std::string& error) override;
    bool Add(const uint8_t* record, const std::vector<std::string>& memoValues, std::string& error) override;
    bool discarded() const override { return discarded_; }
    bool LostAdded(uint64_t* lost) const override;

private:
    // After a failed call in a stream: whether the stream broke, and how
    // many records it lost (SEND "STREAMLOST").
    void NoteBrokenStream();

    DriverTable& table_;
    bool stream_;
    bool transaction_;
    bool discarded_ = false;
    bool broken_ = false;
    uint64_t lost_ = 0;
};

class DriverSource : public RecordSource {
public:
    // key: index into the schema's keys, or -1 for record order.
    DriverSource(DriverTable& table, int key) : table_(table), key_(key) {}
    // A damaged file ends the records with its message as the error.
    bool Next(const uint8_t*& record, const std::vector<std::string>*& memoValues, std::string& error) override;
    bool damaged() const { return damaged_; }

private:
    bool NextRecord(const uint8_t*& record, const std::vector<std::string>*& memoValues, std::string& error);
    DriverTable& table_;
    bool damaged_ = false;
    int key_;
    bool started_ = false;
    std::vector<std::string> memos_;
};

}  // namespace zvl::tool

#endif
