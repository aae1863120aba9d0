#include "io/output_file.h"

#include <cerrno>
#include <filesystem>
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

}  // namespace caloria
