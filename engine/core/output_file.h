#pragma once
// Checked output files: every file the program writes goes through here, so that a failed or short
// write is an error the caller sees and reports, never data silently lost.
//
// Two forms:
//   write_file_atomic(file, bytes, &error)   a whole file at once (screenshots, records, config): the
//       bytes go to a temporary file in the same folder, are flushed to the disk, and the temporary
//       file is renamed over `file`. A reader, or the next run after a crash or a full disk, finds the
//       old content or the new, never half of it. The old file's permissions are kept, a symbolic link
//       is followed (the link stays, its target is replaced), and a target that is not a regular file
//       (/dev/stdout, a pipe) is written in place, since it cannot be replaced.
//   OutputFile                                a file written as it goes (the trace): opened once,
//       truncated, and every write is checked. A write goes out whole or not at all: the part of a
//       failed write that got out is cut off again, so the file ends with the last whole write. The
//       first failure is kept with its reason and how much of that write got out, and every later
//       write is refused.
//
// Errors read "cannot write 'FILE': No space left on device (12 of 80 bytes written)" and name the
// file, so a caller can print them as they are.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// False with `error` set when any step fails; the old content of `file` is then untouched and no
// temporary file is left behind.
bool write_file_atomic(const std::filesystem::path& file, std::string_view bytes, std::string* error);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates `file` for writing. False with error() set when it cannot be opened.
    bool open(const std::filesystem::path& file);
    // Writes all of `bytes`. On failure: false, a regular file is cut back to its last whole write, and
    // every later write is refused.
    bool write(std::string_view bytes);
    // Closes the file; false when closing failed or any write did.
    bool close();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void fail(const std::string& why);

    int fd_ = -1;
    size_t size_ = 0;  // bytes of whole writes so far
    std::filesystem::path path_;
    std::string error_;
};

// Whether `a` and `b` name the same file (through links and different spellings of the path), also
// when neither exists yet. A run refuses one file named as both an input and an output before it
// opens anything for writing.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace engine
