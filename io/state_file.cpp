#include "io/state_file.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/bins.h"
#include "sim/state.h"

namespace caloria {

bool saveState(const SimulationState& state, const char* path) {
    const std::string target = path;
    const std::string temporary = target + ".tmp";
    // Text mode: the platform's own line end.
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "caloria: cannot write state file %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = true;
    ok &= std::fprintf(file, "%d\n", state.ballCount) > 0;
    ok &= std::fprintf(file, "%4.2lf\n", state.ambientTemperature) > 0;
    ok &= std::fprintf(file, "%6.4lf\n", state.conduction.get()) > 0;
    ok &= std::fprintf(file, "%8.6lf\n", state.ambientExchange.get()) > 0;
    ok &= std::fprintf(file, "%5.3lf\n", state.addedHeat.get()) > 0;
    ok &= std::fprintf(file, "%5.3lf\n", state.timeStep.get()) > 0;
    ok &= std::fprintf(file, "%6.1lf\n", state.buoyancyFactor.get()) > 0;
    ok &= std::fprintf(file, "%d\n", state.fileSequence) > 0;
    ok &= std::fprintf(file, "%d\n", state.binSize) > 0;
    ok &= std::fprintf(file, "%d\n", state.binRows) > 0;
    for (const Ball* b = state.balls.first; b != nullptr && ok; b = b->next) {
        ok &= std::fprintf(file, "%9.4lf  %9.4lf ", b->x, b->y) > 0;
        ok &= std::fprintf(file, "%9.4lf  %9.4lf ", b->vx, b->vy) > 0;
        ok &= std::fprintf(file, "%9.4lf  %9d ", b->temperature, static_cast<int32_t>(b->color)) > 0;
        ok &= std::fprintf(file, "%9.4lf  %9.4lf\n", b->mass, b->radius) > 0;
    }
    const int savedErrno = errno;
    ok &= std::fflush(file) == 0;
    ok &= std::fclose(file) == 0;
    std::error_code renameError;
    if (ok) {
        std::filesystem::rename(temporary, target, renameError);
    }
    if (!ok || renameError) {
        std::fprintf(stderr, "caloria: cannot write state file %s: %s\n", path,
                     renameError ? renameError.message().c_str() : std::strerror(savedErrno ? savedErrno : errno));
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

namespace {

// Reads values the way the C scanner reads "%d" and "%lf": white space of any
// kind skipped, then the longest number at that place.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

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
        if (result.ec == std::errc::invalid_argument || (p < end && *p == '-')) return fail(begin);
        if (result.ec == std::errc::result_out_of_range) return failRange(begin);
        const int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue < INT32_MIN || signedValue > INT32_MAX) return failRange(begin);
        value = static_cast<int32_t>(signedValue);
        advance(result.ptr - text_.data());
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
        if (p < end && (*p == '+' || *p == '-')) return fail(begin);
        double magnitude = 0.0;
        auto result = std::from_chars(p, end, magnitude);
        if (result.ec == std::errc::invalid_argument) return fail(begin);
        if (result.ec == std::errc::result_out_of_range) return failRange(begin);
        value = negative ? -magnitude : magnitude;
        advance(result.ptr - text_.data());
        return true;
    }

    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    void skipSpace() {
        while (pos_ < text_.size() && std::strchr(" \t\r\n\v\f", text_[pos_]) != nullptr && text_[pos_] != '\0') {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }
    void advance(std::ptrdiff_t to) { pos_ = static_cast<size_t>(to); }
    bool fail(const char* at) {
        if (static_cast<size_t>(at - text_.data()) >= text_.size()) {
            problem_ = "the file ends";
        } else {
            std::string found(at, std::min<size_t>(20, text_.size() - (at - text_.data())));
            const size_t cut = found.find_first_of(" \t\r\n");
            if (cut != std::string::npos) found.resize(cut);
            problem_ = "\"" + found + "\" is not a number";
        }
        return false;
    }
    bool failRange(const char* at) {
        std::string found(at, std::min<size_t>(20, text_.size() - (at - text_.data())));
        const size_t cut = found.find_first_of(" \t\r\n");
        if (cut != std::string::npos) found.resize(cut);
        problem_ = "\"" + found + "\" is out of range";
        return false;
    }

    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string problem_;
};

struct LoadedBall {
    double x, y, vx, vy, temperature;
    int32_t color;
    double mass, radius;
};

}  // namespace

bool loadState(SimulationState& state, const char* path, std::string* error) {
    auto report = [&](const std::string& message) {
        const std::string line = std::string(path) + ": " + message;
        std::fprintf(stderr, "caloria: %s\n", line.c_str());
        if (error != nullptr) *error = line;
        return false;
    };

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return report(std::string("cannot open the state file: ") + std::strerror(errno));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return report("cannot read the state file");
    const std::string text = content.str();
    Scanner scan(text);

    int32_t ballCount = 0, fileSequence = 0, binSize = 0, binRows = 0;
    double ambientTemperature = 0, conduction = 0, ambientExchange = 0, addedHeat = 0, timeStep = 0,
           buoyancyFactor = 0;
    struct Field {
        const char* name;
        int32_t* i;
        double* d;
    };
    const Field header[] = {
        {"the ball count", &ballCount, nullptr},
        {"the air temperature", nullptr, &ambientTemperature},
        {"the conduction coefficient", nullptr, &conduction},
        {"the ambient exchange coefficient", nullptr, &ambientExchange},
        {"the added heat", nullptr, &addedHeat},
        {"the time step", nullptr, &timeStep},
        {"the buoyancy factor", nullptr, &buoyancyFactor},
        {"the file sequence number", &fileSequence, nullptr},
        {"the bin size", &binSize, nullptr},
        {"the bin rows", &binRows, nullptr},
    };
    for (const Field& field : header) {
        const bool ok = field.i != nullptr ? scan.readInt(*field.i) : scan.readDouble(*field.d);
        if (!ok) {
            return report("line " + std::to_string(scan.line()) + ": " + field.name + " is missing: " + scan.problem());
        }
    }

    // The count is not trusted for an allocation: balls are gathered as they
    // parse, and a file shorter than its count is refused as a whole.
    std::vector<LoadedBall> loaded;
    for (int32_t i = 0; i < ballCount; ++i) {
        LoadedBall b{};
        const bool ok = scan.readDouble(b.x) && scan.readDouble(b.y) && scan.readDouble(b.vx) &&
                        scan.readDouble(b.vy) && scan.readDouble(b.temperature) && scan.readInt(b.color) &&
                        scan.readDouble(b.mass) && scan.readDouble(b.radius);
        if (!ok) {
            return report("line " + std::to_string(scan.line()) + ": ball " + std::to_string(i + 1) + " of " +
                          std::to_string(ballCount) + " is incomplete: " + scan.problem());
        }
        loaded.push_back(b);
    }

    // Bin settings that would not tile the room inside the grid's table are
    // replaced by the geometry the largest loaded radius calls for.
    if (!binGeometryUsable(binSize, binRows)) {
        double largest = 0.0;
        for (const LoadedBall& b : loaded) largest = b.radius > largest ? b.radius : largest;
        for (const Ball* b = state.balls.first; b != nullptr; b = b->next) largest = b->radius > largest ? b->radius : largest;
        const int32_t badSize = binSize, badRows = binRows;
        if (!binRuleForRadius(largest, binSize, binRows) || !binGeometryUsable(binSize, binRows)) {
            binSize = 200;
            binRows = 3;
        }
        std::fprintf(stderr,
                     "caloria: %s: bin size %d with %d rows does not fit the room; using bin size %d with %d rows\n",
                     path, badSize, badRows, binSize, binRows);
    }

    state.ballCount = ballCount;
    state.ambientTemperature = ambientTemperature;
    state.conduction = conduction;
    state.ambientExchange = ambientExchange;
    state.addedHeat = addedHeat;
    state.timeStep = timeStep;
    state.buoyancyFactor = buoyancyFactor;
    state.fileSequence = fileSequence;
    state.binSize = binSize;
    state.binRows = binRows;
    for (const LoadedBall& values : loaded) {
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
    if (!loaded.empty()) state.ballRadius = loaded.back().radius;
    return true;
}

}  // namespace caloria
