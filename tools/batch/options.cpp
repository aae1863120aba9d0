/*
 * Turns the command line into BatchOptions, or into an exit code when there is nothing to run. The
 * CLI11 parser puts plain strings and flags straight into the options, while numbers and the
 * population's name wait as text in Given. Once parsing has succeeded, readValues converts those
 * texts and checkCombinations tests the rules that span several options. A refusal from either
 * travels as a thrown UsageError to parseBatchOptions, which prints it with the short usage and
 * returns 2.
 */
#include "tools/batch/options.h"

#include <algorithm>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "caloria_version.h"
#include "sim/coefficients.h"
#include "sim/population.h"
#include "sim/state.h"
#include "app/dialogs.h"
#include "io/text_format.h"

namespace caloria {

namespace {

// What a usage error prints after its message: the short form; --help has
// the rest.
const char* const usage =
    "usage: caloria-batch (--load FILE | --population fixed|mixed|random [--preset N] [--count N]\n"
    "                      [--radius R] [--seed S])\n"
    "                     --steps K [--save FILE] [--output DIR] [--frame-logs] [--snapshots]\n"
    "                     [--no-draw] [--quiet] [--plain-search] [--draw-inline | --draw-thread]\n"
    "                     [--draw-twice]\n"
    "                     [--stats FILE] [--stats-every N] [--profile FILE] [--field FILE] [--report FILE]\n"
    "                     [--average-from STEP] [--added-heat X] [--conduction X]\n"
    "                     [--ambient-exchange X] [--time-step X] [--buoyancy X]\n"
    "Run caloria-batch --help for every option.\n";

// Thrown by the reading and checking helpers and caught in parseBatchOptions. It has no base
// class, so the handlers for the parser's own exceptions do not catch it.
struct UsageError {
    std::string message;
};

// Values are taken as text and read here rather than by the parser, so that
// each refusal names the option and its whole range in one sentence.
long long wholeNumber(const std::string& text, long long low, long long high, const std::string& refusal) {
    // Empty text needs its own test: strtoll would convert nothing, leave end on the terminator
    // and pass for a valid 0.
    if (text.empty()) throw UsageError{refusal};
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale error would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up: "12x" stops at the x and is refused. An overflowing number
    // comes back clamped to the type's limit, and errno tells it from a real value.
    if (errno != 0 || *end != '\0' || v < low || v > high) throw UsageError{refusal};
    return v;
}

// Checks the form and not the range: strtod also takes "nan" and "inf". The radius gets its limits
// in combinationRefusal, a coefficient in coefficientRefusal.
double number(const std::string& text, const std::string& refusal) {
    if (text.empty()) throw UsageError{refusal};
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0') throw UsageError{refusal};
    return v;
}

// The options' texts as given, before they are read into BatchOptions.
struct Given {
    std::string population, preset, count, radius, seed, steps;
    std::string statsEvery, averageFrom;
    std::array<std::string, coefficientCount> coefficients;
};

// The last row of the Fixed list.
const int lastPreset = fixedPresetCount - 1;

// Must run after app.parse, which fills given. Options that were not on the command line are left
// untouched, so the optional fields of the run still tell "not given" from a given 0.
void readValues(const CLI::App& app, const Given& given, BatchOptions& o) {
    // The name must be one registered in parseBatchOptions: count throws for an option the parser
    // does not know.
    auto isSet = [&](const char* name) { return app.count(name) > 0; };
    RunDescription& run = o.run;
    if (isSet("--population")) {
        run.population = populationNamed(given.population);
        if (!run.population) throw UsageError{"--population takes fixed, mixed or random"};
    }
    if (isSet("--preset")) {
        run.preset = static_cast<int>(wholeNumber(given.preset, 0, lastPreset,
                                                  "--preset takes a row number from 0 to " + std::to_string(lastPreset)));
    }
    if (isSet("--count")) {
        run.count = static_cast<int32_t>(wholeNumber(
            given.count, 0, ballCountCeiling, "--count takes a whole number from 0 to " + std::to_string(ballCountCeiling)));
    }
    if (isSet("--radius")) run.radius = number(given.radius, "--radius takes a number");
    if (isSet("--seed")) {
        // The upper limit makes the narrowing lossless: 4294967296 is refused rather than wrapped
        // to seed 0.
        run.seed = static_cast<uint32_t>(
            wholeNumber(given.seed, 0, UINT32_MAX, "--seed takes a whole number from 0 to " + std::to_string(UINT32_MAX)));
    }
    if (isSet("--steps")) {
        // The ceiling of 2^62 leaves room in a long long for sums such as the steps + 1 in
        // ProgressLine. Whether --steps was given at all is checked in combinationRefusal.
        run.steps = wholeNumber(given.steps, 0, 1LL << 62, "--steps takes a whole number of 0 or more");
    }
    // An empty folder means "no folder asked for" to runBatch, so an explicit empty value would
    // otherwise be ignored silently.
    if (isSet("--output") && run.outputFolder.empty()) throw UsageError{"--output needs a folder"};
    // Likewise an empty name means that file is not wanted, as keepsStatistics reads it.
    for (const auto& [name, file] : {std::pair{"--stats", &o.statsFile}, std::pair{"--profile", &o.profileFile},
                                     std::pair{"--field", &o.fieldFile}, std::pair{"--report", &o.reportFile}}) {
        if (isSet(name) && file->empty()) throw UsageError{std::string(name) + " needs a file name"};
    }
    if (isSet("--stats-every")) {
        o.statsEvery =
            wholeNumber(given.statsEvery, 1, 1LL << 62, "--stats-every takes a whole number of 1 or more");
    }
    if (isSet("--average-from")) {
        o.averageFrom =
            wholeNumber(given.averageFrom, 0, 1LL << 62, "--average-from takes a step number of 0 or more");
    }
    // One index serves the coefficients table, the given texts and run.coefficients, so the three
    // must keep the same order.
    for (size_t i = 0; i < coefficientCount; ++i) {
        const Coefficient& c = coefficients[i];
        if (!isSet(c.option)) continue;
        const double value = number(given.coefficients[i], std::string(c.option) + " takes " + coefficientRange(c));
        if (const std::optional<std::string> refusal = coefficientRefusal(c, value)) throw UsageError{*refusal};
        run.coefficients[i] = value;
    }
}

// What only makes sense together, checked once every option is read.
void checkCombinations(const BatchOptions& o) {
    // With both set, BatchHost would quietly draw inline.
    if (o.drawInline && o.drawThread) throw UsageError{"--draw-inline and --draw-thread exclude each other"};
    // Goes before the --average-from check, since it refuses a missing --steps, without which that
    // comparison means nothing.
    if (const std::optional<std::string> refusal = combinationRefusal(o.run)) throw UsageError{*refusal};
    // The last step itself is allowed: with --steps 100, 100 passes and 101 is refused.
    if (o.averageFrom && *o.averageFrom > o.run.steps) throw UsageError{"--average-from takes a step from 0 to --steps"};
}

}  // namespace

const char* batchUsage() { return usage; }

namespace {

// The help fits a console of 80 columns: the option names take the first
// helpColumn, and their descriptions break between words within the rest.
constexpr size_t helpWidth = 80;
constexpr size_t helpColumn = 24;

// text with its lines broken between words so that none is longer than
// width (a single word longer than that stays whole).
std::string wrapped(const std::string& text, size_t width) {
    std::string out;
    // lineStart is a position in out, while at is a position in text; the two drift apart as
    // breaks are added.
    size_t lineStart = 0;
    size_t at = 0;
    while (at < text.size()) {
        // After the last word the search finds nothing and returns npos, which min brings back to
        // the end of the text.
        const size_t wordEnd = std::min(text.find_first_of(" \n", at), text.size());
        const size_t lineLength = out.size() - lineStart;
        const size_t wordLength = wordEnd - at;
        // The 1 is the space before the word. At width 56, a line of 50 takes a word of 5 (50 + 1
        // + 5 = 56) but breaks before one of 6. An empty line takes its word whatever the length,
        // so an overlong word causes no blank line.
        if (lineLength > 0 && lineLength + 1 + wordLength > width) {
            out += '\n';
            lineStart = out.size();
        } else if (lineLength > 0) {
            out += ' ';
        }
        out.append(text, at, wordLength);
        // Line breaks already in the text are kept, and counting starts afresh after them.
        if (wordEnd < text.size() && text[wordEnd] == '\n') {
            out += '\n';
            lineStart = out.size();
        }
        // Steps over the separator; after the last word this passes the end and stops the loop.
        at = wordEnd + 1;
    }
    return out;
}

}  // namespace

// When an exit code is returned, o may be partly filled and should not be run.
std::optional<int> parseBatchOptions(int argc, char** argv, BatchOptions& o, ToolConsole& console) {
    CLI::App app{"Runs the Caloria simulation without a window, for measurements and bit-for-bit comparisons.\n"
                 "At the end it prints steps=K balls=N seconds=S steps_per_second=R.",
                 "caloria-batch"};
    app.set_version_flag("--version", "caloria-batch " CALORIA_VERSION);
    app.footer(
        "Exit status: 0 when the run went through, 1 when a load, a save or an output file failed,\n"
        "2 for a usage error.");
    // An option given twice keeps its last value; anything unknown is
    // reported in this program's own words below.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown arguments are collected in app.remaining() instead of ending the parse.
    app.allow_extras();

    // The parser keeps references to these strings and to the fields of o, and writes through them
    // during app.parse, so both must outlive that call.
    Given given;
    using namespace option_group;
    app.add_option("--load", o.run.loadFile, "start from a state file saved earlier (the \"Saved state\" choice)")
        ->type_name("FILE")
        ->group(population);
    app.add_option("--population", given.population, "build a new population: fixed, mixed or random sizes")
        ->type_name("TYPE")
        ->group(population);
    app.add_option("--preset", given.preset, "row of the fixed-size list, 0 to " + std::to_string(lastPreset))
        ->type_name("N")
        ->group(population);
    app.add_option("--count", given.count,
                   "number of balls, 0 to " + std::to_string(ballCountCeiling) + " (fixed or random)")
        ->type_name("N")
        ->group(population);
    app.add_option("--radius", given.radius,
                   formatText("ball radius, %g to %g with fixed, %g to %g with random", smallestRadius,
                              largestFixedRadius, smallestRadius, largestRandomRadius))
        ->type_name("R")
        ->group(population);
    app.add_option("--seed", given.seed,
                   "seed of the random numbers, 0 to " + std::to_string(UINT32_MAX) + " (default: from the clock)")
        ->type_name("S")
        ->group(population);

    app.add_option("--steps", given.steps, "number of steps to run (required)")->type_name("K")->group(run);
    app.add_option("--save", o.run.saveFile, "save the whole run to FILE at the end of step K")
        ->type_name("FILE")
        ->group(run);
    app.add_flag("--quiet", o.quiet, "print only the summary line (no dialog lines, no progress line)")->group(run);

    app.add_option("--output", o.run.outputFolder, "folder of the frame logs and snapshots (made if missing)")
        ->type_name("DIR")
        ->group(outputs);
    app.add_flag("--frame-logs", o.run.frameLogs, "write a frame log every tenth step")->group(outputs);
    app.add_flag("--snapshots", o.run.snapshots, "write a bitmap snapshot every tenth step")->group(outputs);

    app.add_flag("--no-draw", o.noDraw, "do not draw the balls (fastest; no snapshots' pictures)")->group(drawing);
    app.add_flag("--plain-search", o.plainSearch, "use the reference contact search (same results, slower)")
        ->group(drawing);
    app.add_flag("--draw-inline", o.drawInline, "always draw on the simulation's thread (default: the faster way, timed)")
        ->group(drawing);
    app.add_flag("--draw-thread", o.drawThread, "always draw on a drawing thread (default: the faster way, timed)")
        ->group(drawing);
    app.add_flag("--draw-twice", o.drawTwice, "draw every disc on both surfaces, the plain way")->group(drawing);

    app.add_option("--stats", o.statsFile, "write the time series as CSV, one row per sample")
        ->type_name("FILE")
        ->group(statistics);
    app.add_option("--stats-every", given.statsEvery, "steps between samples (default 10)")
        ->type_name("N")
        ->group(statistics);
    app.add_option("--profile", o.profileFile, "write the depth profile (30 bands) as CSV")
        ->type_name("FILE")
        ->group(statistics);
    app.add_option("--field", o.fieldFile, "write the field (40 x 20 cells) as CSV")->type_name("FILE")->group(statistics);
    app.add_option("--average-from", given.averageFrom,
                   "first step of the window that profile and field average over (default: half of --steps)")
        ->type_name("STEP")
        ->group(statistics);
    app.add_option("--report", o.reportFile, "write a self-contained HTML page of the run's statistics and charts")
        ->type_name("FILE")
        ->group(statistics);

    for (size_t i = 0; i < coefficientCount; ++i) {
        const Coefficient& c = coefficients[i];
        // substr(9) cuts "a number " from the range's wording: "a number from 0 to 1" gives the
        // help ", from 0 to 1". Both wordings of coefficientRange must keep that beginning.
        const std::string where =
            c.format != nullptr ? ", as \"Parameters\" takes it" : ", " + coefficientRange(c).substr(9);
        app.add_option(c.option, given.coefficients[i], c.help + where)->type_name("X")->group(physics);
    }

    // The wrapping comes after the last registration, since get_options lists just the options
    // added so far. Descriptions get 80 - 24 = 56 characters a line; the program's description and
    // footer use the full 80.
    app.get_formatter()->column_width(helpColumn);
    for (CLI::Option* option : app.get_options()) {
        option->description(wrapped(option->get_description(), helpWidth - helpColumn));
    }
    app.description(wrapped(app.get_description(), helpWidth));
    app.footer(wrapped(app.get_footer(), helpWidth));

    // The order of the handlers matters: CLI::Success derives from CLI::ParseError, so with the
    // two swapped --help would end as a usage error with code 2.
    try {
        app.parse(argc, argv);
        // Unknown arguments are refused before values are read, so a mistyped "--step 10" is named
        // as such instead of being reported as a missing --steps.
        if (!app.remaining().empty()) throw UsageError{"unknown argument " + app.remaining().front()};
        readValues(app, given, o);
        checkCombinations(o);
    } catch (const CLI::Success& done) {
        // --help or --version: printed on standard output, exit 0.
        std::ostringstream out, err;
        // exit writes the help or version text to the streams it is given; string streams let it
        // go out through console like the other output.
        const int code = app.exit(done, out, err);
        console.print(out.str() + err.str());
        return code;
    } catch (const CLI::ParseError& error) {
        console.usageError(error.what(), usage);
        return 2;
    } catch (const UsageError& error) {
        console.usageError(error.message, usage);
        return 2;
    }
    return std::nullopt;
}

}  // namespace caloria
