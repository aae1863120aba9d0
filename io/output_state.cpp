/*
 * Decides where a run's files go, joining relative names to a base folder and composing numbered
 * file names. LogFolder keeps the set text, the base and their join under one mutex, and both
 * setters renew the join, so they may be called in either order.
 */
#include "io/output_state.h"

#include <cstdio>

namespace caloria {

bool isAnchoredPath(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    if (path[0] == '\\' || path[0] == '/') return true;
    return path.size() >= 2 && path[1] == ':';
#else
    return path[0] == '/';
#endif
}

std::string resolveAgainst(const std::string& folder, const std::string& path) {
    if (folder.empty() || isAnchoredPath(path)) return path;
    // Nothing is put between the parts, so folder must end in a separator: "/run/" and "garbage/"
    // give "/run/garbage/".
    return folder + path;
}

void anchorToFolder(OutputState& output, const std::string& folder) {
    output.stateFileName = resolveAgainst(folder, output.stateFileName);
    output.logFolder.setBase(folder);
}

void LogFolder::set(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
    resolved_ = resolveAgainst(base_, text_);
}

std::string LogFolder::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

std::string LogFolder::resolved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolved_;
}

void LogFolder::setBase(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    base_ = folder;
    resolved_ = resolveAgainst(base_, text_);
}

bool LogFolder::compose(char* buffer, size_t capacity, const char* prefix, int number,
                        const char* extension) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int written = std::snprintf(buffer, capacity, "%s%s%d%s", resolved_.c_str(), prefix, number, extension);
    // snprintf returns the length the whole name needs without its closing zero, so a result equal
    // to capacity already means a cut name. On false the buffer must not be used as a path.
    return written >= 0 && static_cast<size_t>(written) < capacity;
}

}  // namespace caloria
