// zvl over a few hundred damaged copies of one sound data file: bytes
// flipped, the file cut short, pages zeroed, header fields set to extreme
// values, the change count zeroed. check, export and count run on every
// copy in this process (every engine fault they meet must be caught: one
// that is not ends the test program); a sample runs the real program as a
// child. Nothing ends with the runtime's internal error (status 3) or a
// signal, and check reports every copy whose header says something the
// file contradicts. ZVL_TEST_SEEDS widens the sweep.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "program_run_test_support.h"
#include "seeds_test_support.h"

namespace zvl::tool {
namespace {

constexpr const char* kSchema = R"({"fields": [
    {"name": "SER:ID", "type": "long", "offset": 0},
    {"name": "SER:TITLE", "type": "string", "offset": 4, "size": 40}],
  "memos": [{"name": "SER:NOTES", "size": 2000}],
  "keys": [{"name": "SER:KEYID", "components": [{"field": "SER:ID"}]},
           {"name": "SER:KEYTITLE", "duplicates": true, "components": [{"field": "SER:TITLE"}]}]})";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

struct Damaged {
    std::string what;
    std::string bytes;
    bool headerLies;  // check must report it
};

// Header offsets (file_header.cpp): log pointers 6 and 10, change count 24,
// root 28, region starts 36 + 4c, region ends 272 + 4c, image length 4.
std::vector<Damaged> DamagedCopies(const std::string& sound, uint32_t seed, int perKind) {
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<Damaged> out;
    for (int i = 0; i < perKind; ++i) {
        std::string b = sound;
        const int flips = 1 + static_cast<int>(pick(8));
        for (int k = 0; k < flips; ++k) b[512 + pick(b.size() - 512)] ^= static_cast<char>(1 + pick(255));
        out.push_back({"flips", b, false});
    }
    for (int i = 0; i < perKind / 2; ++i) {
        const size_t at = 1 + pick(sound.size() - 1);
        out.push_back({"cut at " + std::to_string(at), sound.substr(0, at), false});
    }
    for (int i = 0; i < perKind / 2; ++i) {
        std::string b = sound;
        const size_t page = 512 + 64 * pick((b.size() - 512) / 64);
        const size_t length = std::min<size_t>(64 * (1 + pick(64)), b.size() - page);
        std::memset(b.data() + page, 0, length);
        out.push_back({"zeroed at " + std::to_string(page), b, false});
    }
    const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, static_cast<uint32_t>(sound.size()),
                                 static_cast<uint32_t>(sound.size() + 64)};
    for (int i = 0; i < perKind; ++i) {
        std::string b = sound;
        const uint32_t value = extremes[pick(std::size(extremes))];
        const int field = static_cast<int>(pick(5));
        size_t at = 0;
        switch (field) {
            case 0: at = 6 + 4 * pick(2); break;           // a log pointer
            case 1: at = 28; break;                        // root
            case 2: at = 36 + 4 * (1 + pick(59)); break;   // a region start
            case 3: at = 272 + 4 * pick(60); break;        // a region end
            default: at = 24; break;                       // change count
        }
        uint32_t before = 0;
        for (int k = 0; k < 4; ++k) before |= uint32_t(static_cast<uint8_t>(b[at + k])) << (8 * k);
        if (before == value) continue;
        Put32(b, at, value);
        // A positive change count other than the true one says nothing false.
        const bool lies = at != 24 || static_cast<int32_t>(value) <= 0;
        out.push_back({"header offset " + std::to_string(at) + " = " + std::to_string(value), b, lies});
    }
    for (int i = 0; i < perKind / 4; ++i) {
        std::string b = sound;
        Put32(b, 24, 0);
        if (i % 2 == 1) b[512 + pick(b.size() - 512)] ^= 0x10;
        out.push_back({"change count zeroed", b, true});
    }
    return out;
}

int RunHere(const std::vector<std::string>& args, std::string* err) {
    std::istringstream in;
    std::ostringstream out, errors;
    Streams io{in, out, errors};
    const int status = RunZvl(args, io);
    *err = errors.str();
    return status;
}

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zvl-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        const std::string schema = dir_ + "/s.json";
        WriteAll(schema, kSchema);
        std::string csv = "SER:ID,SER:TITLE,SER:NOTES\n";
        for (int i = 1; i <= 300; ++i)
            csv += std::to_string(i) + ",Title " + std::to_string(i % 37) + "," + std::string(i % 5 == 0 ? 900 : 40, 'x') + "\n";
        WriteAll(dir_ + "/in.csv", csv);
        std::string err;
        const std::string table = dir_ + "/sound.dat!sermon";
        ASSERT_EQ(RunHere({"create", table, schema}, &err), 0) << err;
        ASSERT_EQ(RunHere({"import", "--stream", table, dir_ + "/in.csv"}, &err), 0) << err;
        ASSERT_EQ(RunHere({"check", dir_ + "/sound.dat"}, &err), 0) << err;
        sound_ = ReadAll(dir_ + "/sound.dat");
        ASSERT_GT(sound_.size(), 8192u);
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    std::string dir_, sound_;
};

TEST_F(DamagedFiles, NeverEndTheToolAndEveryLyingHeaderIsReported) {
    const int perKind = 64 * std::max(1, zvl::test::TestSeeds());
    const std::vector<Damaged> copies = DamagedCopies(sound_, 14, perKind);
    ASSERT_GE(copies.size(), 200u);
    int reported = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        const Damaged& d = copies[i];
        SCOPED_TRACE("copy " + std::to_string(i) + ": " + d.what);
        // Each copy under a name of its own: the driver keeps no state of
        // one damaged file into the next.
        const std::string file = dir_ + "/d" + std::to_string(i) + ".dat";
        WriteAll(file, d.bytes);
        std::string err;
        const int checked = RunHere({"check", file}, &err);
        EXPECT_TRUE(checked == 0 || checked == 1 || checked == 2) << checked << " " << err;
        if (d.headerLies) {
            EXPECT_NE(checked, 0) << "a lying header passed: " << err;
        }
        if (checked != 0) ++reported;
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"export", file + "!sermon"}, std::vector<std::string>{"count", file + "!sermon"}}) {
            const int status = RunHere(command, &err);
            EXPECT_TRUE(status == 0 || status == 1 || status == 2) << command[0] << ": " << status << " " << err;
        }
        if (i % 12 == 0) {
            for (const std::vector<std::string>& command :
                 {std::vector<std::string>{"check", file}, std::vector<std::string>{"export", file + "!sermon"},
                  std::vector<std::string>{"info", file}}) {
                const test::Result r = test::RunZvl(command);
                EXPECT_NE(r.status, -1) << command[0] << " ended by a signal";
                EXPECT_NE(r.status, 3) << command[0] << ": " << r.err;
            }
        }
        unlink(file.c_str());
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(reported, static_cast<int>(copies.size()) / 2) << "check found most copies sound";
}

}  // namespace
}  // namespace zvl::tool
