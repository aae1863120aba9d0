/*
 * Opens and closes output files and puts their failures into words. A writer calls openOutputFile,
 * writes, then hands the file and the outcome to closeOutputFile, which keeps the file only if
 * writing, flushing and closing all succeeded; writeTextFile is that sequence for a text already
 * in memory. The reason for a failure travels in errno until it is copied into a result.
 */
#include "io/output_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "io/system_path.h"

namespace caloria {

namespace {

// The folder part of path, without its last separator; empty when it has none.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    const size_t at = path.find_last_of("\\/");
#else
    const size_t at = path.find_last_of('/');
#endif
    if (at == std::string::npos) return {};
    // A separator at position 0 is the root itself and stays: "/a.dat" gives "/", while
    // "out/a.dat" gives "out".
    return path.substr(0, at == 0 ? 1 : at);
}

}  // namespace

std::FILE* openOutputFile(const char* path, const char* mode) {
    std::FILE* file = openFile(path, mode);
    // Only a missing folder is worth a second try; other errors return with errno as the open left
    // it.
    if (file != nullptr || errno != ENOENT) return file;
    const std::string parent = folderOf(path);
    if (parent.empty()) return nullptr;
    if (const int error = createFolders(parent); error != 0) {
        errno = error;
        return nullptr;
    }
    return openFile(path, mode);
}

IoResult outputFailure(const char* kind, const char* path, int error) {
    // A failure with errno 0 becomes EIO, because 0 in an IoResult means the program's own
    // finding.
    const int reason = error != 0 ? error : EIO;
    return IoResult::failure(std::string("cannot write ") + kind + " " + path + ": " + std::strerror(reason), reason);
}

IoResult outputNameTooLong(const char* kind, const std::string& path, size_t longest) {
    return IoResult::failure(std::string("cannot write ") + kind + " " + path + ": the name is longer than " +
                                 std::to_string(longest) + " characters",
                             ENAMETOOLONG);
}

IoResult closeOutputFile(std::FILE* file, const char* kind, const char* path, bool written, int writeError) {
    // Buffered writes can seem to succeed and fail only when they reach the disk, so the flush is
    // checked too.
    if (written && std::fflush(file) != 0) {
        written = false;
        writeError = errno;
    }
    // fclose stands first in the condition so that it runs in every case; its error counts only
    // when no earlier one is known.
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (written) return IoResult::success();
    removeFile(path);
    return outputFailure(kind, path, writeError);
}

IoResult writeTextFile(const char* kind, const char* path, std::string_view text) {
    std::FILE* file = openOutputFile(path, "w");
    if (file == nullptr) return outputFailure(kind, path, errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return closeOutputFile(file, kind, path, written, written ? 0 : errno);
}

}  // namespace caloria
