// The command line of caloria-sweep, on CLI11 as caloria-batch's: options
// taken as text and checked here, so that each refusal names the option and
// what it takes.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <regex>
#include <sstream>

#include "caloria_version.h"
#include "sim/coefficients.h"
#include "tools/sweep/files.h"
#include "tools/sweep/sweep.h"

namespace caloria::sweep {

namespace {

// Shown by main after the message of a usage error; its last line end is needed because usageError
// adds none. The --help text is built separately from the options declared in parseCommandLine, so
// a new option has to be entered in both places.
const char* const usageText =
    "usage: caloria-sweep [run] --population fixed|mixed|random --steps K [--preset N] [--count N] [--radius R]\n"
    "                     [--seeds LIST] [--added-heat LIST] [--conduction LIST] [--ambient-exchange LIST]\n"
    "                     [--time-step LIST] [--buoyancy LIST] [--stats-every N] [--average-from STEP]\n"
    "                     [--no-draw] [--reports] [--output DIR] [--batch PROGRAM]\n"
    "                     [--jobs N] [--sshloginfile FILE] [--dry-run]\n"
    "                     [--slurm [--cpus-per-run N] [--time-limit TIME] [--partition NAME]\n"
    "                              [--throttle N] [--array-limit N]]\n"
    "       caloria-sweep collect DIR\n"
    "LIST: numbers separated by commas (1.2,1.275,1.35); seeds also as ranges (1-5,9).\n"
    "Run caloria-sweep --help for every option.\n";

// Thrown by the checks below at the first mistake and caught in parseCommandLine, which hands the
// message back as text with Parsed::usage. It does not leave this file.
struct UsageError {
    std::string message;
};

// The coefficients a grid can vary are the coefficients' table's
// (sim/coefficients.h), named as caloria-batch names them.
const auto& knownParameters = coefficients;

// The options' texts as given, before they are read into SweepOptions.
struct Given {
    std::string population, preset, count, radius, steps, statsEvery, averageFrom, seeds;
    // Entry k belongs to knownParameters[k], both when the options are declared and when
    // readValues reads them.
    std::string coefficients[coefficientCount];
    std::string jobs, cpusPerRun, throttle, arrayLimit;
};

// Returns only a number within the limits and throws otherwise, so callers that cast the result to
// int depend on the upper limit they pass.
long long whole(const std::string& option, const std::string& text, long long low, long long high) {
    long long v = 0;
    if (!parseWhole(text, low, high, v)) {
        throw UsageError{option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)};
    }
    return v;
}

// The names that go onto command lines: never empty, never a line end
// (the command file has one run a line).
void checkName(const std::string& option, const std::string& name) {
    if (name.empty()) throw UsageError{option + " needs a name"};
    if (name.find_first_of("\r\n") != std::string::npos) throw UsageError{option + " takes a name without line ends"};
}

// Runs after CLI11 has accepted the arguments. The checks go from top to bottom and the first
// failure ends them, so only one mistake is reported at a time. Options that were not given leave
// the defaults of SweepOptions alone.
void readValues(const CLI::App& app, const Given& given, SweepOptions& o) {
    // Tells an option that was given from one that was not by its count, not by whether its text
    // is empty.
    auto isSet = [&](const char* name) { return app.count(name) > 0; };
    if (!isSet("--population")) throw UsageError{"--population TYPE is required"};
    o.population = given.population;
    if (o.population != "fixed" && o.population != "mixed" && o.population != "random") {
        throw UsageError{"--population takes fixed, mixed or random"};
    }
    if (!isSet("--steps")) throw UsageError{"--steps K is required"};
    o.steps = whole("--steps", given.steps, 0, 1LL << 62);
    if (isSet("--preset")) o.preset = static_cast<int>(whole("--preset", given.preset, 0, 16));
    if (isSet("--count")) o.count = whole("--count", given.count, 0, 1000000);
    if (isSet("--radius")) {
        double r = 0.0;
        if (!parseNumber(given.radius, r)) throw UsageError{"--radius takes a number"};
        o.radius = r;
    }
    if (isSet("--stats-every")) o.statsEvery = whole("--stats-every", given.statsEvery, 1, 1LL << 62);
    if (isSet("--average-from")) {
        o.averageFrom = whole("--average-from", given.averageFrom, 0, 1LL << 62);
        // Needs steps, which is why they are read first. With --steps 100, a window from 100 is
        // accepted and one from 101 is refused.
        if (*o.averageFrom > o.steps) throw UsageError{"--average-from takes a step from 0 to --steps"};
    }
    // The list is parsed only if it was given; otherwise the seeds keep the default they have in
    // SweepOptions.
    if (isSet("--seeds") && !parseSeedList(given.seeds, o.seeds)) {
        throw UsageError{"--seeds takes whole numbers and ranges (1-5) separated by commas"};
    }
    // In the order of knownParameters here; orderAsGiven puts them in the
    // command line's order, which the grid follows.
    std::vector<std::pair<size_t, Parameter>> varied;
    for (size_t k = 0; k < std::size(knownParameters); ++k) {
        const CLI::Option* option = app.get_option(knownParameters[k].option);
        // A coefficient that was not given becomes no parameter at all: the run table has no
        // column for it, and settingsCsv lists it as left to caloria-batch.
        if (option->count() == 0) continue;
        Parameter p{knownParameters[k].option, knownParameters[k].column, {}};
        if (!parseNumberList(given.coefficients[k], p.values)) {
            throw UsageError{std::string(p.option) + " takes numbers separated by commas"};
        }
        varied.emplace_back(k, p);
    }
    for (const auto& [k, p] : varied) o.parameters.push_back(p);

    // Checked whether it was given or not, unlike the names after it, because the folder is used
    // by every sweep.
    checkName("--output", o.folder);
    if (isSet("--batch")) checkName("--batch", o.batch);
    if (isSet("--sshloginfile")) checkName("--sshloginfile", o.sshLoginFile);
    if (isSet("--jobs")) o.jobs = static_cast<int>(whole("--jobs", given.jobs, 1, 4096));
    if (o.slurm && !o.sshLoginFile.empty()) throw UsageError{"--sshloginfile goes with GNU parallel, not with --slurm"};

    if (isSet("--cpus-per-run")) o.cpusPerRun = static_cast<int>(whole("--cpus-per-run", given.cpusPerRun, 1, 1024));
    // The time limit and the partition are bound straight to the options, so their text arrives
    // unchecked and is tested here. A time limit that was not given is not tested.
    if (isSet("--time-limit") && !isSlurmTime(o.timeLimit)) {
        throw UsageError{"--time-limit takes a time as sbatch's --time does: MINUTES, MINUTES:SECONDS, "
                         "HOURS:MINUTES:SECONDS, DAYS-HOURS, DAYS-HOURS:MINUTES or DAYS-HOURS:MINUTES:SECONDS"};
    }
    // The whole text has to match: "short,long-2" passes, while "short,,long", "short, long" and a
    // trailing comma are refused.
    if (isSet("--partition") && !std::regex_match(o.partition, std::regex("[A-Za-z0-9_.-]+(,[A-Za-z0-9_.-]+)*"))) {
        throw UsageError{"--partition takes partition names (letters, digits, _ . -) separated by commas"};
    }
    if (isSet("--throttle")) o.throttle = static_cast<int>(whole("--throttle", given.throttle, 1, 1000000));
    if (isSet("--array-limit")) o.arrayLimit = whole("--array-limit", given.arrayLimit, 1, 4000000);
    // Refuses Slurm's options without --slurm instead of silently ignoring them. It comes last, so
    // a bad value such as --throttle x is reported as a bad number first.
    if (!o.slurm) {
        for (const char* name : {"--cpus-per-run", "--time-limit", "--partition", "--throttle", "--array-limit"}) {
            if (isSet(name)) throw UsageError{std::string(name) + " goes with --slurm"};
        }
    }
}

// The order in which the coefficients first appear on the command line.
void orderAsGiven(const std::vector<std::string>& arguments, std::vector<Parameter>& parameters) {
    // Finds both "--conduction 0.99" and "--conduction=0.99"; the added = keeps an option from
    // matching a longer one that begins with the same letters. If an option is repeated, its first
    // place sets the order although its last value is the one used.
    auto firstAt = [&](const Parameter& p) {
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == p.option || arguments[i].rfind(p.option + "=", 0) == 0) return i;
        }
        // A parameter that is not found sorts behind all that are.
        return arguments.size();
    };
    // The order matters because expandGrid turns the last parameter fastest: with --conduction
    // before --buoyancy, all buoyancy values are run for the first conduction, then for the next.
    // Ties keep the table's order.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [&](const Parameter& a, const Parameter& b) { return firstAt(a) < firstAt(b); });
}

}  // namespace

const char* usage() { return usageText; }

bool isSlurmTime(const std::string& text) {
    // The first alternative takes 30, 30:00 and 2:00:00, the second 1-12, 1-12:30 and 1-12:30:00.
    // Only the number of digits is checked, so 99:99 passes. The expression is static to be
    // compiled once.
    static const std::regex time("[0-9]{1,6}(:[0-9]{1,2}){0,2}|[0-9]{1,4}-[0-9]{1,2}(:[0-9]{1,2}){0,2}");
    // The length is tested first, which keeps long texts away from the expression; its own longest
    // match has 13 characters.
    return text.size() <= 20 && std::regex_match(text, time);
}

// One bad item refuses the whole list and leaves values as they were. As split keeps empty parts,
// "1.2,,1.3" and "1.2," are refused too. Order and repeated values are kept, so a value given
// twice is run twice.
bool parseNumberList(const std::string& text, std::vector<double>& values) {
    std::vector<double> parsed;
    for (const std::string& item : split(text, ',')) {
        double v = 0.0;
        if (!parseNumber(item, v)) return false;
        parsed.push_back(v);
    }
    if (parsed.empty()) return false;
    values = parsed;
    return true;
}

// "1-5,9" gives 1, 2, 3, 4, 5, 9, in the order written and with repeats kept. "-5", "5-" and "5-3"
// are refused: the first two leave an empty side of the dash, the third runs backwards. seeds is
// changed only on success.
bool parseSeedList(const std::string& text, std::vector<uint32_t>& seeds) {
    std::vector<uint32_t> parsed;
    for (const std::string& item : split(text, ',')) {
        const size_t dash = item.find('-');
        long long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseWhole(item, 0, UINT32_MAX, first)) return false;
            last = first;
        } else if (!parseWhole(item.substr(0, dash), 0, UINT32_MAX, first) ||
                   !parseWhole(item.substr(dash + 1), 0, UINT32_MAX, last) || last < first) {
            return false;
        }
        // A grid of more than a million runs is a typing mistake.
        if (last - first >= 1000000 || parsed.size() > 1000000) return false;
        // The counter is wider than a seed, so a range ending at the largest uint32_t still ends;
        // a 32-bit counter would wrap to 0 and go on.
        for (long long s = first; s <= last; ++s) parsed.push_back(static_cast<uint32_t>(s));
    }
    if (parsed.empty()) return false;
    seeds = parsed;
    return true;
}

// With go, command is filled in; with printed, text is the help or version for standard output;
// with usage, text is the message of the mistake, and command may be partly filled and should not
// be used.
Parsed parseCommandLine(const std::vector<std::string>& givenArguments, Command& command, std::string& text) {
    std::vector<std::string> arguments = givenArguments;
    // "run" may be said, as "collect" is.
    if (!arguments.empty() && arguments[0] == "run") arguments.erase(arguments.begin());

    CLI::App app{"Runs a grid of caloria-batch runs (every combination of the coefficients' values and the seeds)\n"
                 "through GNU parallel, or writes them as Slurm job arrays, and collects their statistics into\n"
                 "summary.csv and sweep.html.",
                 "caloria-sweep"};
    app.set_version_flag("--version", "caloria-sweep " CALORIA_VERSION);
    app.footer(
        "Each run writes stats.csv, profile.csv, field.csv, batch.log and its exit status (status) in a folder\n"
        "of its own, DIR/run-0001 and on; its old outputs are removed first.\n"
        "Exit status: 0 when every run succeeded, 1 when a run failed, is missing or still running (each one\n"
        "named) or a file could not be written, 2 for a usage error.");
    // Must come before the options are added, since each takes these defaults when it is created.
    // A repeated option then counts with its last value: --steps 10 --steps 20 gives 20, where
    // CLI11 would otherwise report an error.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Leaves unknown arguments in remaining() instead of failing in the parser, so that the check
    // after parsing can word the refusal.
    app.allow_extras();

    // CLI11 keeps references to these strings and to the options' fields and writes to them during
    // parse, so they have to outlive it. Numbers and lists go through given to be checked in
    // readValues; names and flags go straight into o.
    Given given;
    SweepOptions& o = command.options;
    app.add_option("--population", given.population, "fixed, mixed or random sizes (required)")
        ->type_name("TYPE")
        ->group("Population");
    app.add_option("--preset", given.preset, "row of the fixed-size list, 0 to 16")->type_name("N")->group("Population");
    app.add_option("--count", given.count, "number of balls (fixed or random)")->type_name("N")->group("Population");
    app.add_option("--radius", given.radius, "ball radius (fixed or random)")->type_name("R")->group("Population");

    app.add_option("--steps", given.steps, "number of steps of each run (required)")->type_name("K")->group("Grid");
    app.add_option("--seeds", given.seeds, "seeds, as a list and ranges: 1-5,9 (default 1)")
        ->type_name("LIST")
        ->group("Grid");
    for (size_t k = 0; k < std::size(knownParameters); ++k) {
        app.add_option(knownParameters[k].option, given.coefficients[k],
                       std::string(knownParameters[k].help) + ", a list separated by commas")
            ->type_name("LIST")
            ->group("Grid");
    }

    app.add_option("--stats-every", given.statsEvery, "steps between samples (default 10)")
        ->type_name("N")
        ->group("Runs");
    app.add_option("--average-from", given.averageFrom, "first step of the averaging window (default: half of --steps)")
        ->type_name("STEP")
        ->group("Runs");
    app.add_flag("--no-draw", o.noDraw, "run without drawing (one core a run)")->group("Runs");
    app.add_flag("--reports", o.reports, "write a report.html in every run's folder")->group("Runs");
    app.add_option("--output", o.folder, "folder of the sweep (default: sweep)")->type_name("DIR")->group("Runs");
    app.add_option("--batch", o.batch, "the batch runner (default: caloria-batch beside this program)")
        ->type_name("PROGRAM")
        ->group("Runs");

    app.add_option("--jobs", given.jobs, "runs at once (default: one a core)")->type_name("N")->group("GNU parallel");
    app.add_option("--sshloginfile", o.sshLoginFile, "spread the runs over these hosts (a shared folder)")
        ->type_name("FILE")
        ->group("GNU parallel");
    app.add_flag("--dry-run", o.dryRun, "write the command lines and the run table only")->group("GNU parallel");

    app.add_flag("--slurm", o.slurm, "write job arrays for sbatch instead of running")->group("Slurm");
    app.add_option("--cpus-per-run", given.cpusPerRun, "CPUs a task asks for (default: 1 with --no-draw, else 2)")
        ->type_name("N")
        ->group("Slurm");
    app.add_option("--time-limit", o.timeLimit, "time limit of a task, as sbatch --time takes it (e.g. 30, 2:00:00)")
        ->type_name("TIME")
        ->group("Slurm");
    app.add_option("--partition", o.partition, "partition to run in (default: the cluster's)")
        ->type_name("NAME")
        ->group("Slurm");
    app.add_option("--throttle", given.throttle, "at most N tasks of an array at once")->type_name("N")->group("Slurm");
    app.add_option("--array-limit", given.arrayLimit,
                   "the largest array a job may be, MaxArraySize - 1 (default 1000); a larger grid is split")
        ->type_name("N")
        ->group("Slurm");

    // A missing DIR is refused by CLI11 itself, because the argument is marked as required.
    CLI::App* collect = app.add_subcommand("collect", "collect the runs of DIR into summary.csv and sweep.html");
    collect->add_option("DIR", command.collectFolder, "the sweep's folder")->required();

    // CLI11 takes a vector of arguments from its back, so it needs them in reverse; in the given
    // order each value would be read before its option.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
        if (!app.remaining().empty()) throw UsageError{"unknown argument " + app.remaining().front()};
        if (collect->parsed()) {
            command.kind = Command::Kind::collect;
            // Only "collect DIR" passes. Options of a run given before or after it would have no
            // effect on a collection, so they are refused.
            if (arguments.size() != 2 || arguments[0] != "collect") {
                throw UsageError{"collect takes the sweep's folder alone"};
            }
            checkName("collect", command.collectFolder);
            return Parsed::go;
        }
        command.kind = Command::Kind::run;
        readValues(app, given, o);
        // Uses the arguments in the order typed, not the reversed copy, which the order of the
        // grid depends on.
        orderAsGiven(arguments, o.parameters);
    } catch (const CLI::Success& done) {
        // --help and --version reach this as exceptions. CLI::Success derives from
        // CLI::ParseError, so its handler has to stand before the next one, or asking for help
        // would end as a usage error. exit writes the text into the two strings instead of the
        // standard streams.
        std::ostringstream out, err;
        app.exit(done, out, err);
        text = out.str() + err.str();
        return Parsed::printed;
    } catch (const CLI::ParseError& error) {
        text = error.what();
        return Parsed::usage;
    } catch (const UsageError& error) {
        text = error.message;
        return Parsed::usage;
    }
    return Parsed::go;
}

// For callers that want a run's options alone: collect, --help and --version count as failures as
// well as mistakes do. options is assigned only on success.
bool parseSweepOptions(const std::vector<std::string>& arguments, SweepOptions& options, std::string& error) {
    Command command;
    std::string text;
    if (parseCommandLine(arguments, command, text) != Parsed::go || command.kind != Command::Kind::run) {
        // A valid collect command leaves text empty, so it gets a message of its own here; for
        // --help, error receives the help text.
        error = text.empty() ? "not a run" : text;
        return false;
    }
    options = command.options;
    return true;
}

}  // namespace caloria::sweep
