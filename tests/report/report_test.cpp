#include "report/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/files.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

using test::occurrences;

uint32_t bigEndian(const std::string& s, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// A short run's records: enough for every chart to have lines, an empty
// cell and a gap.
RunStatistics smallRun() {
    RunStatistics data;
    data.settings = {"mixed", "7009 balls", {0.99013, 0.99999, 1.275, 0.16, 1.5}, "7", 40, 512.5, 10};
    for (int i = 0; i <= 4; ++i) {
        Sample s;
        s.step = i * 10;
        s.time = s.step * 0.16;
        s.balls = 7009;
        s.airTemperature = 10.0 + i;
        s.tMean = 21.0 + i;
        s.tMin = 10.0;
        s.tMax = 30.0 + i;
        s.rmsSpeed = 3.0 * i;
        s.circulation = i - 1.5;
        if (i > 0) s.budget = {900.0, -10.0, -200.0, -150.0, -300.0, 2.0, 0.0};
        data.series.push_back(s);
    }
    data.averages.fromStep = 20;
    data.averages.samples = 3;
    data.averages.profile.assign(profileBands, BandMeans{10.0, 0.3, 22.0, 0.1, -1.0});
    data.averages.profile[0].tMean = NAN;
    data.averages.field.assign(static_cast<size_t>(fieldColumns) * fieldRows, BandMeans{2.0, 0.0, 25.0, 1.0, -2.0});
    data.averages.field[5] = BandMeans{0.0, 0.0, NAN, NAN, NAN};
    return data;
}

TEST(ReportPage, StandsAloneWithEveryChart) {
    RunStatistics data = smallRun();
    data.settings.population = "<b>mixed</b> & more";
    RoomPicture picture;
    picture.width = 8;
    picture.height = 4;
    picture.pixels.assign(32, 0x000000FFu);
    const std::string page = reportHtml(data, &picture);

    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(occurrences(page, "<svg "), 7u);  // temperatures, motion, heat height, budget, two profiles, field
    EXPECT_EQ(occurrences(page, "</svg>"), 7u);
    // Nothing runs and nothing is fetched: the only address is the SVG
    // namespace, which names and loads nothing.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(page.find("url(http"), std::string::npos);
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);
    EXPECT_EQ(occurrences(page, "http"), occurrences(page, "xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_EQ(occurrences(page, "src=\"data:image/png;base64,"), 1u);
    // Settings are text, whatever they hold.
    EXPECT_EQ(page.find("<b>mixed"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;mixed&lt;/b&gt; &amp; more"), std::string::npos);
    EXPECT_NE(page.find("0.99013"), std::string::npos);
    EXPECT_NE(page.find("512.5 steps/s"), std::string::npos);
    // The budget's totals: four intervals of each mechanism.
    EXPECT_NE(page.find("<td>3600.0</td>"), std::string::npos);   // heater
    EXPECT_NE(page.find("<td>968.0</td>"), std::string::npos);    // net change
}

// The budget chart draws the heater net of the upper limit, the table keeps
// each; the averaging window is shaded on the charts over time.
TEST(ReportPage, BudgetNetOfTheLimitAndTheWindowShaded) {
    const std::string page = reportHtml(smallRun());
    EXPECT_NE(page.find(">heater − upper limit<"), std::string::npos);
    EXPECT_NE(page.find("</span>heater</td><td>3600.0</td>"), std::string::npos);
    EXPECT_NE(page.find("</span>upper limit</td><td>-40.0</td>"), std::string::npos);
    EXPECT_EQ(occurrences(page, ">averaging window<"), 4u);  // temperatures, motion, heat height, budget
}

// Whether the run has settled, by the trend of the mean temperature and of
// the heat's height over the window against their scatter.
TEST(ReportPage, SaysWhetherTheRunHasSettled) {
    struct Case {
        const char* name;
        double temperatureDrift, heightDrift;  // per sample
        const char* verdict;
    };
    const Case cases[] = {
        {"flat", 0.0, 0.0, "Settled over the averaging window."},
        {"warming", 0.05, 0.0, "Not settled over the averaging window."},
        {"heat sinking", 0.0, -0.5, "Not settled over the averaging window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunStatistics data;
        for (int i = 0; i <= 200; ++i) {
            Sample s;
            s.step = i * 10;
            s.time = s.step * 0.1;
            // A scatter of about 0.1 degree and 1 pixel, the same in each case.
            const double wobble = (i * 7919 % 13) / 6.0 - 1.0;
            s.tMean = 20.0 + 0.1 * wobble + c.temperatureDrift * i;
            s.heatHeight = 300.0 + wobble + c.heightDrift * i;
            data.series.push_back(s);
        }
        data.averages.fromStep = 1000;
        data.averages.samples = 101;
        const std::string page = reportHtml(data);
        EXPECT_NE(page.find(c.verdict), std::string::npos);
    }
    RunStatistics empty;
    EXPECT_NE(reportHtml(empty).find("Too few samples"), std::string::npos);
}

// Where samples were merged, the charts over time draw their band.
TEST(ReportPage, MergedSamplesDrawTheirBand) {
    RunStatistics data = smallRun();
    EXPECT_EQ(reportHtml(data).find("fill-opacity=\"0.22\""), std::string::npos);
    for (const Sample& s : data.series) {
        SampleBounds b{s, s};
        b.low.tMean -= 1.0;
        b.high.tMean += 1.0;
        data.bounds.push_back(b);
    }
    EXPECT_GE(occurrences(reportHtml(data), "fill-opacity=\"0.22\""), 6u);  // one per line over time
}

TEST(ReportPage, NoPictureWhenTheRunDoesNotDraw) {
    const std::string page = reportHtml(smallRun());
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(occurrences(page, "<svg "), 7u);
}

TEST(ReportPage, NoSamplesYetStillMakesAPage) {
    RunStatistics data;
    const std::string page = reportHtml(data);
    EXPECT_EQ(occurrences(page, "<svg "), 7u);
    EXPECT_EQ(page.find("nan"), std::string::npos);
}

TEST(ReportFile, AFailedWriteLeavesNoFile) {
    const test::ScratchFolder scratch("report");
    const fs::path& folder = scratch.path();
    // A file where the report's folder should be.
    test::writeFile(folder / "blocker", "x");
    const fs::path path = folder / "blocker" / "report.html";
    const IoResult result = writeReport(smallRun(), nullptr, path.string().c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("report"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));

    const fs::path good = folder / "sub" / "report.html";
    ASSERT_TRUE(writeReport(smallRun(), nullptr, good.string().c_str()).ok);
    EXPECT_EQ(test::readTextFile(good), reportHtml(smallRun()));
}

TEST(RoomPng, StoredDeflateOfTheShrunkPicture) {
    // 4 x 2 pixels shrunk by 2: two pixels, each the mean of its block.
    RoomPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixels = {0x00000010, 0x00000030, 0x00302010, 0x00302010,
                      0x00000010, 0x00000030, 0x00302010, 0x00302010};
    const std::string png = pngOfPicture(picture, 2);
    ASSERT_GT(png.size(), 60u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 2u);  // width
    EXPECT_EQ(bigEndian(png, 20), 1u);  // height
    EXPECT_EQ(png[24], 8);              // bits
    EXPECT_EQ(png[25], 2);              // RGB
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // zlib header, one final stored block of 7 bytes: filter 0, then R G B
    // twice, red from the low byte.
    const std::string block = png.substr(idat + 4 + 2, 5 + 7);
    EXPECT_EQ(block, std::string("\x01\x07\x00\xf8\xff\x00\x20\x00\x00\x10\x20\x30", 12));
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
    EXPECT_EQ(base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

}  // namespace
}  // namespace caloria
