#include "engine/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::string cannot_write(const std::filesystem::path& file, const std::string& why) {
    return "cannot write '" + file.string() + "': " + why;
}

// Writes all of `bytes`; false with errno's text in `why` otherwise. `written` counts what got out.
bool write_all(int fd, std::string_view bytes, size_t* written, std::string* why) {
    *written = 0;
    while (*written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + *written, bytes.size() - *written);
        if (n > 0) {
            *written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            *why = n < 0 ? std::strerror(errno) : "the file took no more bytes";
            return false;
        }
    }
    return true;
}

std::string short_write(const std::string& why, size_t written, size_t total) {
    return why + " (" + std::to_string(written) + " of " + std::to_string(total) + " bytes written)";
}

// A device, a pipe or a terminal cannot be replaced by a rename: write into it as it is.
bool write_in_place(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = cannot_write(file, std::strerror(errno));
        return false;
    }
    size_t written = 0;
    std::string why;
    bool ok = write_all(fd, bytes, &written, &why);
    if (!ok) *error = cannot_write(file, short_write(why, written, bytes.size()));
    if (::close(fd) != 0 && ok) {
        *error = cannot_write(file, std::strerror(errno));
        ok = false;
    }
    return ok;
}

}  // namespace

bool write_file_atomic(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    std::error_code ec;
    const auto st = std::filesystem::status(file, ec);  // follows links
    if (std::filesystem::is_directory(st)) {
        *error = cannot_write(file, "it is a folder");
        return false;
    }
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) return write_in_place(file, bytes, error);

    // Replace the target of a link, not the link.
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        auto resolved = std::filesystem::weakly_canonical(file, ec);
        if (!ec) target = resolved;
    }
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";

    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const auto temp = dir / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = cannot_write(file, std::strerror(errno));
        return false;
    }
    // A record or config file that was private stays private.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);

    size_t written = 0;
    std::string why;
    bool ok = write_all(fd, bytes, &written, &why);
    if (!ok) why = short_write(why, written, bytes.size());
    if (ok && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        why = std::string("cannot replace it: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        *error = cannot_write(file, why + "; the file is left as it was");
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// --- OutputFile ----------------------------------------------------------------------------------------

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::fail(const std::string& why) {
    if (error_.empty()) error_ = cannot_write(path_, why);
}

bool OutputFile::open(const std::filesystem::path& file) {
    if (fd_ >= 0) close();
    path_ = file;
    error_.clear();
    size_ = 0;
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(std::strerror(errno));
    return fd_ >= 0;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0 && error_.empty()) fail("the file is not open");
    if (!ok()) return false;
    size_t written = 0;
    std::string why;
    if (write_all(fd_, bytes, &written, &why)) {
        size_ += written;
        return true;
    }
    fail(short_write(why, written, bytes.size()));
    // Take back the part that got out, so that the file ends with the last whole write (a reader of
    // a trace finds whole lines). Devices and pipes cannot be cut; they keep what they took.
    if (written > 0) (void)::ftruncate(fd_, static_cast<off_t>(size_));
    return false;
}

bool OutputFile::close() {
    if (fd_ >= 0) {
        if (::close(fd_) != 0) fail(std::strerror(errno));
        fd_ = -1;
    }
    return ok();
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ea, eb;
    const bool a_exists = std::filesystem::exists(a, ea), b_exists = std::filesystem::exists(b, eb);
    if (a_exists && b_exists) {
        std::error_code ec;
        return std::filesystem::equivalent(a, b, ec);
    }
    if (a_exists != b_exists) return false;
    // Neither is there yet: compare the paths they would be made at.
    std::error_code ca, cb;
    auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ca), ca);
    auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, cb), cb);
    return !ca && !cb && pa == pb;
}

}  // namespace engine
