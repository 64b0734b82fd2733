// Backup archives through libarchive (see backup_archive.h).
#include "backup_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zvl::tool {
namespace {

// Packs data files and a manifest into one archive, and later reads the manifest or unpacks the
// files again. Writing fills a ".part" file member by member, manifest first, and renames it to
// the target once it is complete and flushed. Reading goes through one opener; a caller is
// expected to take the manifest text first, turn it into a list of names and sizes, and pass that
// list to the unpacking step, which holds every member against it. Functions that can fail return
// false with a message in error, and small owning types release handles on early returns.
constexpr size_t kBlock = 1 << 20;

// Freeing a writer that is still open also closes it, which can write through its descriptor, so
// the descriptor must outlive this pointer.
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive gives a null string when it recorded no error, for instance after a read that merely
// came up short.
std::string Reason(archive* a) {
    const char* s = archive_error_string(a);
    return s && *s ? s : "unknown archive error";
}

// Owns one descriptor, with -1 meaning none. Copying is deleted because two owners would close the
// same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Takes the bytes from data when it is non-null, otherwise size bytes from fd. After a false
// return the member may be half written, so the caller must abandon the archive.
bool WriteMember(archive* a, const std::string& name, const void* data, int64_t size, int fd,
                 std::string& error) {
    std::unique_ptr<archive_entry, EntryDeleter> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    // The header goes out before the data, so the size declared here is what the copy loop must
    // deliver.
    archive_entry_set_size(e.get(), size);
    archive_entry_set_mtime(e.get(), std::time(nullptr), 0);
    if (archive_write_header(a, e.get()) != ARCHIVE_OK) {
        error = "cannot add " + name + " to the archive: " + Reason(a);
        return false;
    }
    // An empty manifest still takes this branch, since std::string::data() is never null; the fd
    // of -1 passed with it is not touched.
    if (data) {
        if (archive_write_data(a, data, static_cast<size_t>(size)) != size) {
            error = "cannot write " + name + " into the archive: " + Reason(a);
            return false;
        }
        return true;
    }
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    int64_t done = 0;
    while (done < size) {
        // A size of 2500000 is read as 1048576, 1048576 and 402848 bytes. Bytes appended to the
        // file after its size was taken are left out.
        size_t want = static_cast<size_t>(std::min<int64_t>(kBlock, size - done));
        // Reading at an explicit offset means a short or interrupted read simply continues from
        // done.
        ssize_t got = ::pread(fd, buffer.get(), want, done);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before size bytes were read; going on would loop forever.
        if (got <= 0) {
            error = "cannot read " + name + ": " + (got < 0 ? std::strerror(errno) : "it became shorter");
            return false;
        }
        if (archive_write_data(a, buffer.get(), static_cast<size_t>(got)) != got) {
            error = "cannot write " + name + " into the archive: " + Reason(a);
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace

// Works on bytes: the cast keeps those from 0x80 up out of the control range where char is signed,
// so UTF-8 names pass. "sermon.dat" is accepted, while "a/b", "..", and ".x" are not. ReadManifest
// applies the same test to the names it lists.
bool IsPlainMemberName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name[0] == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool WriteBackupArchive(const std::string& target, const std::string& manifest,
                        const std::vector<ArchiveSource>& files, std::string& error) {
    const std::string part = target + ".part";
    // A leftover .part is truncated and reused. Declared before the writer, this descriptor is
    // closed after the writer is gone.
    Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        error = "cannot create " + part + ": " + std::strerror(errno);
        return false;
    }
    // Callers build the message before this runs, so strerror sees errno before unlink can change
    // it.
    auto fail = [&](const std::string& why) {
        error = why;
        ::unlink(part.c_str());
        return false;
    };
    {
        // The inner block ends the writer's life before the file is flushed and renamed.
        std::unique_ptr<archive, WriterDeleter> a(archive_write_new());
        archive_write_set_format_zip(a.get());
        // Stored members: data files are copied at disk speed, and any zip
        // tool can still read them.
        archive_write_set_options(a.get(), "zip:compression=store");
        archive_write_set_bytes_in_last_block(a.get(), 1);
        if (archive_write_open_fd(a.get(), out.get()) != ARCHIVE_OK)
            return fail("cannot write " + part + ": " + Reason(a.get()));
        std::string why;
        if (!WriteMember(a.get(), kManifestName, manifest.data(), static_cast<int64_t>(manifest.size()), -1, why))
            return fail(why);
        for (const ArchiveSource& f : files) {
            Fd in(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC));
            // The size comes from the open descriptor, so it belongs to the very file being read
            // even if the path is replaced meanwhile.
            struct stat st {};
            if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
                return fail("cannot read " + f.path + ": " + std::strerror(errno));
            if (!WriteMember(a.get(), f.name, nullptr, st.st_size, in.get(), why)) return fail(why);
        }
        // Closing writes the zip directory at the end of the file. It is done explicitly because
        // the deleter would drop the error.
        if (archive_write_close(a.get()) != ARCHIVE_OK) return fail("cannot finish " + part + ": " + Reason(a.get()));
    }
    // The flush comes before the rename, so the target name is not given to data that has yet to
    // reach the disk.
    if (::fsync(out.get()) != 0) return fail("cannot write " + part + " to disk: " + std::strerror(errno));
    ::close(out.release());
    if (::rename(part.c_str(), target.c_str()) != 0)
        return fail("cannot name the archive " + target + ": " + std::strerror(errno));
    return true;
}

namespace {

// Opens archive for reading; null with error set when it cannot be read.
std::unique_ptr<archive, ReaderDeleter> OpenReader(const std::string& path, std::string& error) {
    std::unique_ptr<archive, ReaderDeleter> a(archive_read_new());
    // Reading accepts more than is written here: tar as well as zip, under any compression filter
    // libarchive supports.
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), kBlock) != ARCHIVE_OK) {
        error = path + " cannot be read as an archive: " + Reason(a.get());
        return nullptr;
    }
    return a;
}

}  // namespace

bool ReadArchiveManifest(const std::string& path, std::string& manifest, std::string& error) {
    auto a = OpenReader(path, error);
    if (!a) return false;
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        if (std::strcmp(archive_entry_pathname(e) ? archive_entry_pathname(e) : "", kManifestName) != 0) continue;
        // The limit of 1048576 bytes is checked before the string is sized from a number the
        // archive supplies.
        if (archive_entry_filetype(e) != AE_IFREG || archive_entry_size(e) > (1 << 20)) {
            error = path + ": the manifest is not a small plain file";
            return false;
        }
        manifest.assign(static_cast<size_t>(archive_entry_size(e)), '\0');
        la_ssize_t got = archive_read_data(a.get(), manifest.data(), manifest.size());
        if (got != static_cast<la_ssize_t>(manifest.size())) {
            error = path + ": the manifest cannot be read: " + Reason(a.get());
            return false;
        }
        return true;
    }
    // A clean end means no member had the manifest's name; any other result, even a libarchive
    // warning, counts as damage.
    error = r == ARCHIVE_EOF ? path + " holds no manifest: it is not a Sarnovax backup"
                             : path + " is damaged: " + Reason(a.get());
    return false;
}

// Streams each member to its own file while checking it against expected. A failure part-way
// leaves the files already created in folder, so the caller has to deal with them.
bool ExtractBackupArchive(const std::string& path, const std::string& folder,
                          const std::vector<ExpectedMember>& expected, std::string& error) {
    std::map<std::string, uint64_t> want;
    for (const ExpectedMember& m : expected) want[m.name] = m.bytes;
    auto a = OpenReader(path, error);
    if (!a) return false;
    std::map<std::string, bool> seen;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        if (name == kManifestName) continue;
        if (!IsPlainMemberName(name)) {
            error = path + " holds the member \"" + name + "\", which is not a plain file name: refused";
            return false;
        }
        if (archive_entry_filetype(e) != AE_IFREG) {
            error = path + ": the member " + name + " is not a plain file (a link or a folder): refused";
            return false;
        }
        auto w = want.find(name);
        if (w == want.end()) {
            error = path + " holds " + name + ", which its manifest does not list: the archive is damaged";
            return false;
        }
        // Indexing adds a false entry for a new name, so only a second occurrence is true here.
        if (seen[name]) {
            error = path + " holds " + name + " twice: the archive is damaged";
            return false;
        }
        seen[name] = true;
        const std::string to = folder + "/" + name;
        // O_EXCL makes an existing file or link of that name an error instead of overwriting it,
        // which is why folder must start empty.
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) {
            error = "cannot create " + to + ": " + std::strerror(errno);
            return false;
        }
        uint64_t total = 0;
        for (;;) {
            la_ssize_t got = archive_read_data(a.get(), buffer.get(), kBlock);
            if (got < 0) {
                error = path + ": " + name + " cannot be read, the archive is damaged: " + Reason(a.get());
                return false;
            }
            if (got == 0) break;
            total += static_cast<uint64_t>(got);
            // Checked before writing, so no more than the listed size reaches the disk: with 100
            // bytes listed, a block that brings the total to 101 is not written.
            if (total > w->second) {
                error = path + ": " + name + " is longer than its manifest says: the archive is damaged";
                return false;
            }
            // write may take only part of the block, so off advances by what was accepted.
            for (la_ssize_t off = 0; off < got;) {
                ssize_t put = ::write(out.get(), buffer.get() + off, static_cast<size_t>(got - off));
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) {
                    error = "cannot write " + to + ": " + std::strerror(errno);
                    return false;
                }
                off += put;
            }
        }
        if (total != w->second) {
            error = path + ": " + name + " holds " + std::to_string(total) + " bytes, its manifest says " +
                    std::to_string(w->second) + ": the archive is damaged";
            return false;
        }
        if (::fsync(out.get()) != 0) {
            error = "cannot write " + to + " to disk: " + std::strerror(errno);
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        error = path + " is damaged: " + Reason(a.get());
        return false;
    }
    // Extra, repeated and wrongly sized members were refused in the loop; what remains is a listed
    // name that never appeared.
    for (const ExpectedMember& m : expected)
        if (!seen[m.name]) {
            error = path + " lacks " + m.name + ", which its manifest lists: the archive is damaged";
            return false;
        }
    return true;
}

}  // namespace zvl::tool
