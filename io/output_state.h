#pragma once
// Where a run's files go and what writing them keeps: the output folder, the
// composed name of the next numbered file (its number, saved with the run, is
// the model's fileSequence), the state file's name, the lock
// held while a file is written, and which kinds of output are failing. The
// worker owns it, but for the folder, which the window thread sets through
// its own lock, and the file-write lock, on which ending the program waits.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace caloria {

// The output folder is the one shared text; a name is always composed from one
// whole folder under its lock. There is no length limit short of a path.
//
// A relative folder (the default "garbage/", or none at all after a cancelled
// choice) lies below the base folder, the folder the program was started in,
// and not below whatever folder is current when a file is written: the
// Windows file chooser makes the folder the user browsed to the current one.
// Without a base, names stay relative.
class LogFolder {
public:
    explicit LogFolder(std::string initial) : text_(std::move(initial)), resolved_(text_) {}
    void set(const std::string& text);
    // The folder as it was set.
    std::string get() const;
    // The folder files go to: the base folder joined with a relative one.
    std::string resolved() const;
    // The base folder, with its trailing separator; set once at start-up.
    void setBase(const std::string& folder);
    // Composes "<folder><prefix><number><extension>" into buffer without
    // allocating, with the resolved folder; returns false when it would not
    // fit.
    bool compose(char* buffer, size_t capacity, const char* prefix, int number,
                 const char* extension) const;

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::string base_;
    std::string resolved_;
};

// True for a path that names its place without the current folder: one that
// begins with a separator, or on Windows with a drive ("C:").
bool isAnchoredPath(const std::string& path);
// path itself when it is anchored or folder is empty, else folder + path.
std::string resolveAgainst(const std::string& folder, const std::string& path);

// True for a path that names its place without the current folder: one that
// begins with a separator, or on Windows with a drive ("C:").
bool isAnchoredPath(const std::string& path);
// path itself when it is anchored or folder is empty, else folder + path.
std::string resolveAgainst(const std::string& folder, const std::string& path);

constexpr size_t outputFileNameCapacity = 4096 + 32;
constexpr const char* outputNamePrefix = "Screen#";
constexpr const char* frameLogExtension = ".dat";
constexpr const char* snapshotExtension = ".dat";
constexpr const char* defaultStateFileName = "State.dat";

struct OutputState {
    LogFolder logFolder{"garbage/"};
    char outputFileName[outputFileNameCapacity] = {};

    // Where the state is saved and restored; the program's default is State.dat
    // in the folder it was started in (see anchorToFolder).
    std::string stateFileName = defaultStateFileName;

    // The worker holds this while it writes a file, so that ending the program
    // can wait for the file to be whole.
    std::mutex fileWriteLock;
    // An output kind that failed is reported once until it succeeds again.
    bool frameLogFailing = false;
    bool snapshotFailing = false;
};

// Anchors the state file and a relative output folder to folder (with its
// trailing separator), the folder the program was started in.
void anchorToFolder(OutputState& output, const std::string& folder);

}  // namespace caloria
