// The batch runner's statistics options: the files they write, the runs they
// leave as they were, the coefficients they set and the mistakes they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stats/columns.h"
#include "stats/csv.h"
#include "tests/support/batch.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
namespace test = caloria::test;
using test::Arguments;
using test::operator+;

class BatchStats : public ::testing::Test {
protected:
    test::ScratchFolder scratch{"stats"};
    fs::path dir = scratch.path();
    test::BatchRun run(const Arguments& arguments) { return test::runBatch(arguments, dir); }
    // A path in the test's folder (the runner's working folder is not it).
    std::string at(const std::string& name) { return (dir / name).string(); }
    std::vector<std::string> lines(const fs::path& path) {
        std::istringstream in(test::readTextFile(path));
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

// State files, frame logs and snapshots are the same to the byte with
// statistics kept at every step and without.
TEST_F(BatchStats, FilesAreTheSameWithAndWithoutStatistics) {
    for (const Arguments& population : {Arguments{"--population", "mixed", "--seed", "4"},
                                        Arguments{"--population", "fixed", "--preset", "5", "--seed", "2"}}) {
        const Arguments common = population + Arguments{"--steps", "30", "--frame-logs", "--snapshots", "--quiet"};
        const auto with = run(common + Arguments{"--output", at("on"), "--save", at("on.dat"), "--stats", at("on.csv"),
                                                 "--stats-every", "1", "--profile", at("p.csv"), "--field", at("f.csv")});
        const auto without = run(common + Arguments{"--output", at("off"), "--save", at("off.dat")});
        ASSERT_EQ(with.exitCode, 0) << with.err;
        ASSERT_EQ(without.exitCode, 0) << without.err;
        EXPECT_EQ(test::readFile(dir / "on.dat"), test::readFile(dir / "off.dat"));
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir / "off")) {
            ++files;
            EXPECT_EQ(test::readFile(entry.path()), test::readFile(dir / "on" / entry.path().filename()))
                << entry.path().filename();
        }
        EXPECT_EQ(files, 6);  // three frame logs and three snapshots
        fs::remove_all(dir / "on");
        fs::remove_all(dir / "off");
    }
}

// Header rows as named, a row per sample (the last step too), per band and
// per cell; the window's means and an interval given.
TEST_F(BatchStats, CsvFilesHaveTheirHeadersAndRows) {
    const auto r = run({"--population", "random", "--seed", "3", "--steps", "25", "--no-draw", "--quiet", "--stats",
                        at("s.csv"), "--profile", at("p.csv"), "--field", at("f.csv"), "--average-from", "20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto series = lines(dir / "s.csv");
    ASSERT_EQ(series.size(), 5u);
    EXPECT_EQ(series[0],
              "step,time,air_temperature,balls,t_mean,t_min,t_max,t_std,rms_speed,max_speed,kinetic_energy,"
              "circulation,heat_height,heater,upper_limit,ceiling,walls,ambient,lower_limit,contacts");
    EXPECT_EQ(series[1].rfind("0,0,10,5000,", 0), 0u) << series[1];
    // Before the first step no ball has moved: the speeds are empty.
    EXPECT_NE(series[1].find(",0,,,,,"), std::string::npos) << series[1];
    EXPECT_EQ(series[1].substr(series[1].size() - 14), ",0,0,0,0,0,0,0");
    EXPECT_EQ(series[3].rfind("20,", 0), 0u);
    EXPECT_EQ(series[4].rfind("25,", 0), 0u);

    const auto profile = lines(dir / "p.csv");
    ASSERT_EQ(profile.size(), 31u);
    EXPECT_EQ(profile[0], "band,height,balls,area_fraction,t_mean,vx_mean,vy_mean");
    EXPECT_EQ(profile[1].rfind("0,590,", 0), 0u);
    EXPECT_EQ(profile[30].rfind("29,10,", 0), 0u);
    const auto field = lines(dir / "f.csv");
    ASSERT_EQ(field.size(), 801u);
    EXPECT_EQ(field[0], "column,row,balls,t_mean,vx_mean,vy_mean");
    EXPECT_EQ(field[1].rfind("0,0,", 0), 0u);
    EXPECT_EQ(field[800].rfind("39,19,", 0), 0u);
    EXPECT_EQ(series[0], caloria::seriesCsvHeader());
}

// On a Mixed run, warm air rises in the middle and sinks at the walls: the
// circulation is positive over the averaging window, as the room's picture
// shows it.
TEST_F(BatchStats, TheCirculationOfAMixedRunIsPositive) {
    const auto r = run({"--population", "mixed", "--seed", "1", "--steps", "600", "--no-draw", "--quiet", "--stats",
                        at("s.csv"), "--average-from", "300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = lines(dir / "s.csv");
    ASSERT_EQ(rows.size(), 62u);
    double sum = 0;
    int samples = 0;
    for (size_t i = 31; i < rows.size(); ++i) {
        std::istringstream fields(rows[i]);
        std::string field;
        for (int column = 0; column <= 11; ++column) std::getline(fields, field, ',');
        sum += std::stod(field);  // circulation
        ++samples;
    }
    EXPECT_EQ(samples, 31);
    EXPECT_GT(sum / samples, 0.02);
}

// The series' header and rows come from one table: every column once, each
// field of a row the value its column names.
TEST(StatsCsv, HeaderAndRowsFollowTheTableOfColumns) {
    caloria::Sample s;
    s.step = 40;
    s.time = 6.4;
    s.balls = 7;
    double v = 1.0;
    for (double* field : {&s.airTemperature, &s.tMean, &s.tMin, &s.tMax, &s.tStd, &s.rmsSpeed, &s.maxSpeed,
                          &s.kineticEnergy, &s.circulation, &s.heatHeight, &s.budget.heater, &s.budget.upperLimit,
                          &s.budget.ceiling, &s.budget.walls, &s.budget.ambient, &s.budget.lowerLimit,
                          &s.budget.contacts}) {
        *field = v += 1.25;
    }
    std::istringstream text(caloria::seriesCsv({s}));
    std::string header, row;
    std::getline(text, header);
    std::getline(text, row);
    std::istringstream names(header), values(row);
    std::set<std::string> seen;
    size_t columns = 0;
    for (std::string name, value; std::getline(names, name, ',') && std::getline(values, value, ',');) {
        const caloria::SeriesColumn* column = caloria::findSeriesColumn(name);
        ASSERT_NE(column, nullptr) << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        EXPECT_EQ(std::stod(value), column->value(s)) << name;
        ++columns;
    }
    EXPECT_EQ(columns, caloria::seriesColumns.size());
    EXPECT_EQ(seen.size(), std::set<double>({s.airTemperature, s.tMean, s.tMin, s.tMax, s.tStd, s.rmsSpeed,
                                             s.maxSpeed, s.kineticEnergy, s.circulation, s.heatHeight,
                                             s.budget.heater, s.budget.upperLimit, s.budget.ceiling,
                                             s.budget.walls, s.budget.ambient, s.budget.lowerLimit,
                                             s.budget.contacts})
                               .size() + 3);  // and step, time, balls
}

// A cell no ball visited has empty means; numbers read back exactly.
TEST(StatsCsv, EmptyMeansAndExactNumbers) {
    caloria::Averages a;
    a.field.resize(1);
    a.field[0] = {0.0, 0.0, std::nan(""), std::nan(""), std::nan("")};
    EXPECT_EQ(caloria::fieldCsv(a), "column,row,balls,t_mean,vx_mean,vy_mean\n0,0,0,,,\n");
    caloria::Sample s;
    s.tMean = 0.1;
    s.kineticEnergy = 1.0 / 3.0;
    s.budget.contacts = -2.5e-15;
    const std::string text = caloria::seriesCsv({s});
    EXPECT_NE(text.find(",0.10000000000000001,"), std::string::npos) << text;
    EXPECT_NE(text.find(",0.33333333333333331,"), std::string::npos) << text;
    EXPECT_NE(text.find(",-2.5e-15\n"), std::string::npos) << text;
}

// The coefficients go into the run: what a save at step 0 writes.
TEST_F(BatchStats, CoefficientsAreSet) {
    auto r = run({"--population", "fixed", "--preset", "2", "--steps", "0", "--quiet", "--save", at("a.dat"),
                  "--conduction", "0.95", "--ambient-exchange", "0.995", "--added-heat", "2", "--time-step", "0.2",
                  "--buoyancy", "2.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto saved = lines(dir / "a.dat");
    ASSERT_GT(saved.size(), 7u);
    EXPECT_EQ(saved[2], "0.9500");
    EXPECT_EQ(saved[3], "0.995000");
    EXPECT_EQ(saved[4], "2.000");
    EXPECT_EQ(saved[5], "0.200");
    EXPECT_EQ(saved[6], "   2.5");
    // A loaded run takes them too.
    r = run({"--load", at("a.dat"), "--steps", "0", "--quiet", "--save", at("b.dat"), "--added-heat", "1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(dir / "b.dat")[4], "1.500");
    EXPECT_EQ(lines(dir / "b.dat")[2], "0.9500");
}

TEST_F(BatchStats, MistakesAreUsageErrors) {
    const Arguments base = {"--population", "mixed", "--steps", "10", "--quiet"};
    const Arguments mistakes[] = {
        {"--stats-every", "0"},     {"--stats-every", "x"},      {"--average-from", "11"},
        {"--average-from", "-1"},   {"--stats"},                 {"--stats", ""},
        {"--conduction", "0.91"},   {"--conduction", "1"},       {"--ambient-exchange", "1.000001"},
        {"--ambient-exchange", "0.92"}, {"--added-heat", "2.6"}, {"--added-heat", "0.4"},
        {"--time-step", "0"},       {"--time-step", "0.51"},     {"--buoyancy", "0"},
        {"--buoyancy", "-1"},       {"--buoyancy", "inf"},       {"--added-heat", "nan"},
        {"--time-step", "0.1x"},
    };
    for (const Arguments& mistake : mistakes) {
        const auto r = run(base + mistake);
        EXPECT_EQ(r.exitCode, 2) << mistake[0] << " " << (mistake.size() > 1 ? mistake[1] : "");
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
    // The limits themselves are the dialog's own, so they are taken.
    const auto r = run(base + Arguments{"--conduction", "0.92", "--ambient-exchange", "1", "--added-heat", "2.5",
                                        "--time-step", "0.001", "--average-from", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A statistics file that cannot be written fails the run and leaves nothing;
// the others are still written.
TEST_F(BatchStats, AnUnwrittenFileFailsTheRun) {
    test::writeFile(dir / "plain", "a file, not a folder");
    const auto r = run({"--population", "fixed", "--preset", "0", "--steps", "5", "--quiet", "--stats",
                        at("plain/s.csv"), "--profile", at("p.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write statistics file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 output file could not be written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "plain" / "s.csv"));
    EXPECT_TRUE(fs::exists(dir / "p.csv"));
}

}  // namespace
