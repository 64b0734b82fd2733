// Test support: field list streams and declaration blocks built in memory,
// as the 4GL compiler would lay them down in a program's static data.
//
// Contract
//   Job:     field list streams and FILE declarations built in memory for the
//            driver's tests
//   Owns:    the blocks it builds, until the test object goes
//   Threads: the test's own thread
//   Codes:   none
#ifndef ZVL_DECLARATION_TEST_SUPPORT_H
#define ZVL_DECLARATION_TEST_SUPPORT_H

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "table_handle.h"
#include "zarvelin.h"

namespace zvl::test {

// A copy of a field of a packed record, so that test macros, which bind
// references, never bind one to a misaligned member.
template <class T>
T Copy(T value) {
    return value;
}

// A field list stream: entries are appended in order; Group opens a nested
// list that End closes; the outermost list also needs End.
class FieldListBytes {
public:
    FieldListBytes() { bytes_.push_back(ZVL_FL_GROUP_START); }

    FieldListBytes& Scalar(uint32_t offset, const char* name, uint8_t type,
                           std::initializer_list<uint32_t> dims = {}) {
        Head(offset, name, dims);
        bytes_.push_back(type);
        return *this;
    }
    FieldListBytes& Text(uint32_t offset, const char* name, uint32_t length,
                         const char* picture = "", uint8_t type = ZVL_TYPE_STRING,
                         std::initializer_list<uint32_t> dims = {}) {
        Head(offset, name, dims);
        bytes_.push_back(type);
        U32(length);
        Str(picture);
        return *this;
    }
    FieldListBytes& Decimal(uint32_t offset, const char* name, uint8_t size, uint8_t places,
                            uint8_t type = ZVL_TYPE_DECIMAL) {
        Head(offset, name, {});
        bytes_.push_back(type);
        bytes_.push_back(size);
        bytes_.push_back(places);
        return *this;
    }
    FieldListBytes& Group(uint32_t offset, const char* name,
                          std::initializer_list<uint32_t> dims = {}) {
        Head(offset, name, dims);
        bytes_.push_back(ZVL_TYPE_GROUP);
        return *this;
    }
    FieldListBytes& End() {
        bytes_.push_back(ZVL_FL_END);
        return *this;
    }
    FieldListBytes& Byte(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void Head(uint32_t offset, const char* name, std::initializer_list<uint32_t> dims) {
        bytes_.push_back(ZVL_FL_ENTRY);
        U32(offset);
        Str(name);
        for (uint32_t d : dims) {
            bytes_.push_back(ZVL_FL_DIMENSION);
            U32(d);
        }
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Str(const char* s) { bytes_.insert(bytes_.end(), s, s + std::strlen(s) + 1); }

    std::vector<uint8_t> bytes_;
};

// A declaration block with its field list, keys, memos and record buffer.
// Discards whatever handle the driver left in it when it goes.
class TestTable {
public:
    explicit TestTable(const char* name = "sermon.dat") { SetName(name); }
    ~TestTable() {
        if (TableHandle* h = HandleOf(&decl_)) h->openFlags = 0;
        DiscardHandle(&decl_);
    }
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

    void SetName(const char* name) {
        if (name == nullptr) {
            decl_.name = {nullptr, 0};
            return;
        }
        strings_.emplace_back(name);
        decl_.name = {strings_.back().c_str(), static_cast<uint32_t>(strings_.back().size())};
    }
    void SetFields(const FieldListBytes& f, uint32_t recordLength) {
        fieldList_ = f.bytes();
        record_.assign(recordLength == 0 ? 1 : recordLength, 0);
        decl_.recordLength = recordLength;
    }
    void SetFieldBytes(std::vector<uint8_t> bytes) { fieldList_ = std::move(bytes); }
    void RemoveFieldList() { fieldList_.clear(); }
    ZvlKeyBlock& AddKey(const char* name, uint32_t attributes, std::vector<int32_t> components) {
        components_.push_back(std::move(components));
        strings_.emplace_back(name);
        ZvlKeyBlock k{};
        k.name = {strings_.back().c_str(), static_cast<uint32_t>(strings_.back().size())};
        strings_.emplace_back(std::string(name) + ":LABEL");
        k.label = {strings_.back().c_str(), static_cast<uint32_t>(strings_.back().size())};
        k.attributes = attributes;
        k.componentCount = static_cast<uint8_t>(components_.back().size());
        k.components = components_.back().data();
        keys_.push_back(k);
        return keys_.back();
    }
    ZvlMemoBlock& AddMemo(const char* name, uint8_t attributes, uint32_t size) {
        strings_.emplace_back(name);
        ZvlMemoBlock m{};
        m.name = {strings_.back().c_str(), static_cast<uint32_t>(strings_.back().size())};
        m.label = m.name;
        m.attributes = attributes;
        m.size = size;
        memos_.push_back(m);
        return memos_.back();
    }
    // The declaration with every address filled in.
    ZvlDeclaration* decl() {
        keyAddresses_.clear();
        for (auto& k : keys_) keyAddresses_.push_back(&k);
        memoAddresses_.clear();
        for (auto& m : memos_) memoAddresses_.push_back(&m);
        decl_.fieldList = fieldList_.empty() ? nullptr : fieldList_.data();
        decl_.keyCount = static_cast<uint8_t>(keys_.size());
        decl_.keys = keys_.empty() ? nullptr : keyAddresses_.data();
        decl_.memoCount = static_cast<uint8_t>(memos_.size());
        decl_.memos = memos_.empty() ? nullptr : memoAddresses_.data();
        decl_.record = record_.empty() ? nullptr : record_.data();
        return &decl_;
    }
    ZvlDeclaration& raw() { return decl_; }
    ZvlKeyBlock& key(size_t i) { return keys_[i]; }
    ZvlMemoBlock& memo(size_t i) { return memos_[i]; }
    TableHandle* handle() { return HandleOf(&decl_); }

private:
    ZvlDeclaration decl_{};
    std::vector<uint8_t> fieldList_;
    std::vector<char> record_;
    std::deque<std::string> strings_;
    std::deque<std::vector<int32_t>> components_;
    std::deque<ZvlKeyBlock> keys_;
    std::deque<ZvlMemoBlock> memos_;
    std::vector<ZvlKeyBlock*> keyAddresses_;
    std::vector<ZvlMemoBlock*> memoAddresses_;
};

// A small sermon-like table: title, date, a group of two numbers, an array,
// three keys (title; date descending then title, duplicates; a runtime
// index) and one memo.
inline void MakeSermonTable(TestTable& t) {
    FieldListBytes f;
    f.Text(0, "SER:TITLE", 40, "@s40")        // 0
        .Scalar(40, "SER:DATE", ZVL_TYPE_LONG)  // 1
        .Group(44, "SER:DISK")                  // 2
        .Scalar(0, "SER:DISKNUMBER", ZVL_TYPE_SHORT)  // 3
        .Scalar(2, "SER:SIDE", ZVL_TYPE_BYTE)         // 4
        .End()
        .Scalar(47, "SER:VERSES", ZVL_TYPE_USHORT, {3, 2})  // 5
        .Decimal(59, "SER:COST", 4, 2)                      // 6
        .End();
    t.SetFields(f, 63);
    t.AddKey("SER:KEYTITLE", ZVL_KEY_NOCASE, {1});
    t.AddKey("SER:KEYDATE", ZVL_KEY_DUPLICATES, {-2, 1});
    t.AddKey("SER:RUNTIME", ZVL_KEY_INDEX, {});
    t.AddMemo("SER:NOTES", ZVL_MEMO_NO_CONVERSION, 100);
}

}  // namespace zvl::test

#endif
