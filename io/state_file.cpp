#include "io/state_file.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "io/system_path.h"
#include "io/text_format.h"
#include "sim/bins.h"
#include "sim/state.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace caloria {

namespace {

// ---------------------------------------------------------------- writing

// The file's text goes out in pieces of this size, plus room for the line
// that crosses the size, so a piece never grows while it is filled.
constexpr size_t pieceSize = 64 * 1024;
constexpr size_t pieceSlack = 4096;
// Bin settings of a file that no radius rule can mend: the geometry of the
// radius rule for balls under 98 (bins of 200 in 3 rows), which tiles the room.
constexpr int32_t fallbackBinSize = 200;
constexpr int32_t fallbackBinRows = 3;

// The file's text, handed to sink in pieces of some tens of kilobytes so a
// large run is never held as one string. Stops when sink returns false.
template <typename Sink>
bool writeStateText(const SimulationState& state, Sink&& sink) {
    std::string piece;
    piece.reserve(pieceSize + pieceSlack);
    appendFormat(piece, "%d\n", state.ballCount);
    appendFormat(piece, "%4.2lf\n", state.ambientTemperature);
    appendFormat(piece, "%6.4lf\n", state.conduction.get());
    appendFormat(piece, "%8.6lf\n", state.ambientExchange.get());
    appendFormat(piece, "%5.3lf\n", state.addedHeat.get());
    appendFormat(piece, "%5.3lf\n", state.timeStep.get());
    appendFormat(piece, "%6.1lf\n", state.buoyancyFactor.get());
    appendFormat(piece, "%d\n", state.fileSequence);
    appendFormat(piece, "%d\n", state.binSize);
    appendFormat(piece, "%d\n", state.binRows);
    for (const Ball* b = state.balls.first; b != nullptr; b = b->next) {
        appendFormat(piece, "%9.4lf  %9.4lf ", b->x, b->y);
        appendFormat(piece, "%9.4lf  %9.4lf ", b->vx, b->vy);
        appendFormat(piece, "%9.4lf  %9d ", b->temperature, static_cast<int32_t>(b->color));
        appendFormat(piece, "%9.4lf  %9.4lf\n", b->mass, b->radius);
        if (piece.size() >= pieceSize) {
            if (!sink(piece)) return false;
            piece.clear();
        }
    }
    return piece.empty() || sink(piece);
}

// Makes what was written to file reach the disk before the rename makes it
// the state file: otherwise a power cut soon after a save could leave a
// State.dat of the right name and no content.
bool syncToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Puts temporary in the place of target, replacing it in one step.
std::error_code replaceFile(const std::string& temporary, const std::string& target) {
#ifdef _WIN32
    // MoveFileEx replaces an existing file only when asked to.
    if (!MoveFileExW(systemPath(temporary).c_str(), systemPath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    return {};
#else
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) return error;
    // The rename itself reaches the disk with the folder's entry. A folder
    // that cannot be opened or synced leaves the save done, as far as this
    // process can tell.
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty()) folder = ".";
    const int descriptor = open(folder.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return {};
#endif
}

// ---------------------------------------------------------------- reading

constexpr const char* spaceCharacters = " \t\r\n\v\f";

bool isSpace(char c) { return c != '\0' && std::strchr(spaceCharacters, c) != nullptr; }

// Reads values the way the C scanner reads "%d" and "%lf": white space of any
// kind skipped, then the longest number at that place.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool readInt(int32_t& value) {
        skipSpace();
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const char* p = begin;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        int64_t magnitude = 0;
        auto result = std::from_chars(p, end, magnitude);
        if (result.ec == std::errc::invalid_argument || (p < end && *p == '-')) return fail(begin, "is not a number");
        if (result.ec == std::errc::result_out_of_range) return fail(begin, "is out of range");
        const int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue < INT32_MIN || signedValue > INT32_MAX) return fail(begin, "is out of range");
        value = static_cast<int32_t>(signedValue);
        advance(result.ptr);
        return true;
    }

    bool readDouble(double& value) {
        skipSpace();
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const char* p = begin;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p < end && (*p == '+' || *p == '-')) return fail(begin, "is not a number");
        double magnitude = 0.0;
        auto result = std::from_chars(p, end, magnitude);
        if (result.ec == std::errc::invalid_argument) return fail(begin, "is not a number");
        if (result.ec == std::errc::result_out_of_range) return fail(begin, "is out of range");
        value = negative ? -magnitude : magnitude;
        advance(result.ptr);
        return true;
    }

    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }
    void advance(const char* to) { pos_ = static_cast<size_t>(to - text_.data()); }

    // The token at at, up to the next white space, quoted.
    bool fail(const char* at, const char* what) {
        const size_t from = static_cast<size_t>(at - text_.data());
        if (from >= text_.size()) {
            problem_ = "the file ends";
            return false;
        }
        // A little past the quoted length, so that quoteFound sees the cut.
        constexpr size_t quotedLength = 32;
        size_t to = from;
        while (to < text_.size() && to - from <= quotedLength && !isSpace(text_[to])) ++to;
        problem_ = quoteFound(text_.substr(from, to - from), quotedLength);
        problem_.insert(problem_.begin(), '"');
        problem_.append("\" ").append(what);
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string problem_;
};

}  // namespace

IoOutcome<ParsedState> parseState(std::string_view bytes) {
    IoOutcome<ParsedState> result;
    ParsedState& parsed = result.value;
    Scanner scan(bytes);

    struct Field {
        const char* name;
        int32_t* i;
        double* d;
    };
    const Field header[] = {
        {"the ball count", &parsed.ballCount, nullptr},
        {"the air temperature", nullptr, &parsed.ambientTemperature},
        {"the conduction coefficient", nullptr, &parsed.conduction},
        {"the ambient exchange coefficient", nullptr, &parsed.ambientExchange},
        {"the added heat", nullptr, &parsed.addedHeat},
        {"the time step", nullptr, &parsed.timeStep},
        {"the buoyancy factor", nullptr, &parsed.buoyancyFactor},
        {"the file sequence number", &parsed.fileSequence, nullptr},
        {"the bin size", &parsed.binSize, nullptr},
        {"the bin rows", &parsed.binRows, nullptr},
    };
    for (const Field& field : header) {
        const bool ok = field.i != nullptr ? scan.readInt(*field.i) : scan.readDouble(*field.d);
        if (!ok) {
            result.ok = false;
            result.message = "line " + std::to_string(scan.line()) + ": " + field.name + " is missing: " + scan.problem();
            return result;
        }
        if (field.i == &parsed.ballCount && parsed.ballCount > ballCountCeiling) {
            result.ok = false;
            result.message = "line " + std::to_string(scan.line()) + ": the ball count " +
                             std::to_string(parsed.ballCount) + " is above the limit of " +
                             std::to_string(ballCountCeiling) + " balls";
            return result;
        }
    }

    // Balls are gathered as they parse, so a file shorter than its count
    // costs no more memory than it holds, and is refused as a whole.
    for (int32_t i = 0; i < parsed.ballCount; ++i) {
        StateFileBall b{};
        const bool ok = scan.readDouble(b.x) && scan.readDouble(b.y) && scan.readDouble(b.vx) &&
                        scan.readDouble(b.vy) && scan.readDouble(b.temperature) && scan.readInt(b.color) &&
                        scan.readDouble(b.mass) && scan.readDouble(b.radius);
        if (!ok) {
            result.ok = false;
            result.message = "line " + std::to_string(scan.line()) + ": ball " + std::to_string(i + 1) + " of " +
                             std::to_string(parsed.ballCount) + " is incomplete: " + scan.problem();
            parsed.balls.clear();
            return result;
        }
        parsed.balls.push_back(b);
    }
    return result;
}

IoResult applyParsedState(SimulationState& state, const ParsedState& parsed, const std::string& name) {
    IoResult result;
    int32_t binSize = parsed.binSize, binRows = parsed.binRows;
    // Bin settings that would not tile the room inside the grid's table are
    // replaced by the geometry the largest radius calls for.
    if (!binGeometryUsable(binSize, binRows)) {
        double largest = 0.0;
        for (const StateFileBall& b : parsed.balls) largest = b.radius > largest ? b.radius : largest;
        for (const Ball* b = state.balls.first; b != nullptr; b = b->next) largest = b->radius > largest ? b->radius : largest;
        if (!binRuleForRadius(largest, binSize, binRows) || !binGeometryUsable(binSize, binRows)) {
            binSize = fallbackBinSize;
            binRows = fallbackBinRows;
        }
        result.notice = name + ": bin size " + std::to_string(parsed.binSize) + " with " +
                        std::to_string(parsed.binRows) + " rows does not fit the room; using bin size " +
                        std::to_string(binSize) + " with " + std::to_string(binRows) + " rows";
    }

    state.ballCount = parsed.ballCount;
    state.ambientTemperature = parsed.ambientTemperature;
    state.conduction = parsed.conduction;
    state.ambientExchange = parsed.ambientExchange;
    state.addedHeat = parsed.addedHeat;
    state.timeStep = parsed.timeStep;
    state.buoyancyFactor = parsed.buoyancyFactor;
    state.fileSequence = parsed.fileSequence;
    state.binSize = binSize;
    state.binRows = binRows;
    for (const StateFileBall& values : parsed.balls) {
        Ball* ball = newBall(state);
        ball->x = values.x;
        ball->y = values.y;
        ball->vx = values.vx;
        ball->vy = values.vy;
        ball->temperature = values.temperature;
        ball->color = static_cast<uint32_t>(values.color);
        ball->mass = values.mass;
        ball->radius = values.radius;
        appendBall(state.balls, ball);
    }
    // With no ball read the radius keeps its value.
    if (!parsed.balls.empty()) state.ballRadius = parsed.balls.back().radius;
    return result;
}

IoResult loadStateFromBytes(SimulationState& state, std::string_view bytes, const std::string& name) {
    const IoOutcome<ParsedState> parse = parseState(bytes);
    if (!parse.ok) return IoResult::failure(name + ": " + parse.message);
    return applyParsedState(state, parse.value, name);
}

IoResult loadState(SimulationState& state, const char* path) {
    const std::string name = path;
    auto refuse = [&](const std::string& problem, int error = 0) {
        return IoResult::failure(name + ": " + problem, error);
    };

    // Only a regular file has an end: a device such as /dev/zero or a pipe
    // would be read until the memory runs out, and a folder reads as empty.
    const PathKind kind = pathKind(name);
    if (kind == PathKind::Folder) return refuse("cannot load the state file: it is a folder, not a file");
    if (kind == PathKind::Other) {
        return refuse("cannot load the state file: it is not a regular file (a device, a pipe or a socket)");
    }

    std::FILE* in = openFile(path, "rb");
    if (in == nullptr) {
        const int error = errno;
        return refuse(std::string("cannot open the state file: ") + std::strerror(error), error);
    }
    std::string text;
    bool readFailed = false;
    try {
        char block[64 * 1024];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
        readFailed = std::ferror(in) != 0;
    } catch (const std::bad_alloc&) {
        std::fclose(in);
        return refuse("cannot read the state file: it is too large for the memory");
    }
    std::fclose(in);
    if (readFailed) return refuse("cannot read the state file");
    return loadStateFromBytes(state, text, name);
}

std::string formatState(const SimulationState& state) {
    std::string text;
    writeStateText(state, [&](const std::string& piece) {
        text += piece;
        return true;
    });
    return text;
}

IoResult saveState(const SimulationState& state, const char* path) {
    const std::string target = path;
    const std::string temporary = target + ".tmp";
    auto failure = [&](int error) {
        const int reason = error != 0 ? error : EIO;
        return IoResult::failure("cannot write state file " + target + ": " + std::strerror(reason), reason);
    };

    // A temporary file left by a run that was killed mid-save is of no use;
    // a link there must not send this save elsewhere. Anything else of that
    // name (a folder) is not ours to remove, and the open below fails on it.
#ifdef _WIN32
    if (pathKind(temporary) == PathKind::RegularFile) removeFile(temporary);
#else
    std::error_code ignored;
    const std::filesystem::file_status stale = std::filesystem::symlink_status(temporary, ignored);
    if (std::filesystem::is_regular_file(stale) || std::filesystem::is_symlink(stale)) {
        std::filesystem::remove(temporary, ignored);
    }
#endif

    // Text mode: the platform's own line end.
    std::FILE* file = openFile(temporary.c_str(), "w");
    if (file == nullptr) return failure(errno);
    int writeErrno = 0;
    bool ok = writeStateText(state, [&](const std::string& piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), file) == piece.size()) return true;
        writeErrno = errno;
        return false;
    });
    if (ok && !syncToDisk(file)) {
        ok = false;
        writeErrno = errno;
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    std::error_code renameError;
    if (ok) renameError = replaceFile(temporary, target);
    if (!ok || renameError) {
        removeFile(temporary);
        if (!renameError) return failure(writeErrno);
        // The system's own words; its code as an errno where it has one (a
        // Windows code maps to one only for the common failures).
        const std::error_condition condition = renameError.default_error_condition();
        return IoResult::failure("cannot write state file " + target + ": " + renameError.message(),
                                 condition.category() == std::generic_category() ? condition.value() : 0);
    }
    return IoResult::success();
}

}  // namespace caloria
