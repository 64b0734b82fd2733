// Test support for the table operations: a private directory for data
// files, and a FILE declaration driven through ZARVELIN as a program would.
//
// Contract
//   Job:     a private folder for data files and a FILE declaration driven
//            through ZARVELIN, for table tests
//   Owns:    the folder (removed at the end) and the declaration
//   Threads: the test's own thread
//   Codes:   none; calls return ZARVELIN's codes for the test to check
#ifndef ZVL_TABLE_TEST_SUPPORT_H
#define ZVL_TABLE_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fatal_test_support.h"
#include "integrity_check.h"
#include "declaration_test_support.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl::test {

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/zvl-driver-XXXXXX";
        if (mkdtemp(name) != nullptr) path_ = name;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    std::string path_;
};

// A FILE as a program holds it: its declaration, record buffer and memos;
// every operation goes through ZARVELIN.
class File {
public:
    explicit File(const std::string& name) : table_(name.c_str()) {}
    ~File() {
        if (table_.handle() != nullptr && (table_.handle()->state & kStateOpen)) Run(ZVL_OP_CLOSE);
    }
    TestTable& table() { return table_; }
    ZvlDeclaration* decl() { return table_.decl(); }

    // Runs an operation and answers the error code it left (0 success).
    int32_t Run(int32_t op, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0) {
        intptr_t args[3] = {a0, a1, a2};
        Tes_clearerror();
        result_ = ZARVELIN(op, table_.decl(), args);
        return Tes_ERRCODE();
    }
    int32_t RunWithString(int32_t op, const std::string& s, intptr_t a0 = 0) {
        Tes_PushString(s.data(), static_cast<uint32_t>(s.size()));
        return Run(op, a0);
    }
    intptr_t result() const { return result_; }
    // The string an operation pushed.
    static std::string PopResult() {
        TesTemp t{};
        Tes_PopTemp(&t);
        std::string s(t.address == nullptr ? "" : t.address, t.length);
        Tes_freestr(&t);
        return s;
    }
    intptr_t Key(size_t i) { return reinterpret_cast<intptr_t>(&table_.key(i)); }
    char* Record() { return static_cast<char*>(table_.decl()->record); }
    char* MemoBuffer(size_t i) { return table_.memo(i).buffer; }

    void SetText(uint32_t offset, uint32_t width, const std::string& s) {
        std::memset(Record() + offset, ' ', width);
        std::memcpy(Record() + offset, s.data(), s.size() < width ? s.size() : width);
    }
    std::string Text(uint32_t offset, uint32_t width) { return WithoutTrailingSpaces(Record() + offset, width); }
    // The text of memo i, whose buffer holds size bytes, without its padding.
    std::string MemoText(size_t i, uint32_t size) { return WithoutTrailingSpaces(MemoBuffer(i), size); }
    void SetLong(uint32_t offset, int32_t v) { std::memcpy(Record() + offset, &v, 4); }
    int32_t Long(uint32_t offset) {
        int32_t v;
        std::memcpy(&v, Record() + offset, 4);
        return v;
    }

private:
    static std::string WithoutTrailingSpaces(const char* bytes, uint32_t length) {
        std::string s(bytes, length);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    TestTable table_;
    intptr_t result_ = 0;
};

inline void ExpectIntact(const std::string& path) {
    IntegrityReport report = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(report.ok()) << path << ": " << (report.problems.empty() ? "" : report.problems[0]);
}

}  // namespace zvl::test

#endif
