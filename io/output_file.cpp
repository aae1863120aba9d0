#include "io/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace caloria {

std::FILE* openOutputFile(const char* path, const char* mode) {
    std::FILE* file = std::fopen(path, mode);
    if (file != nullptr || errno != ENOENT) return file;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return nullptr;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) {
        errno = error.value();
        return nullptr;
    }
    return std::fopen(path, mode);
}

IoResult outputFailure(const char* kind, const char* path, int error) {
    const int reason = error != 0 ? error : EIO;
    return IoResult::failure(std::string("cannot write ") + kind + " " + path + ": " + std::strerror(reason), reason);
}

IoResult outputNameTooLong(const char* kind, const std::string& path, size_t longest) {
    return IoResult::failure(std::string("cannot write ") + kind + " " + path + ": the name is longer than " +
                                 std::to_string(longest) + " characters",
                             ENAMETOOLONG);
}

IoResult closeOutputFile(std::FILE* file, const char* kind, const char* path, bool written, int writeError) {
    if (written && std::fflush(file) != 0) {
        written = false;
        writeError = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (written) return IoResult::success();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return outputFailure(kind, path, writeError);
}

IoResult writeTextFile(const char* kind, const char* path, std::string_view text) {
    std::FILE* file = openOutputFile(path, "w");
    if (file == nullptr) return outputFailure(kind, path, errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return closeOutputFile(file, kind, path, written, written ? 0 : errno);
}

}  // namespace caloria
