/*
 * Checks how room coordinates become pixels and how those pixels, with radius and colour, become
 * one text line per ball. Expected lines are spelt out in full, so a changed width or order shows
 * at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "loop/run_state.h"
#include "io/frame_log.h"
#include "sim/state.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

// The negative cases tell truncation from rounding down: -600.5 lies half a pixel left of the edge
// and gives 0, not -1, while -601.5 gives -1.
TEST(ScaleToPixels, TruncatesTowardZero) {
    struct Case {
        double v;
        int32_t expected;
    };
    const Case cases[] = {{-600.0, 0}, {0.0, 600}, {599.5, 1199}, {-600.5, 0}, {-601.5, -1}, {600.0, 1200}};
    for (const Case& c : cases) {
        EXPECT_EQ(scaleToPixels(0, 1200, -600.0, 600.0, c.v), c.expected) << c.v;
    }
    EXPECT_EQ(scaleToPixels(0, 600, -300.0, 300.0, -300.0), 0);
}

// Lines follow the order of appending. Colour is printed from the lowest byte up, so 0x000080FF
// gives 255 128 0. A number too wide for its column widens it and is not cut, as -1100 shows.
TEST(FrameLog, LinesAndWidths) {
    auto state = std::make_unique<RunState>();
    auto add = [&](double x, double y, double r, uint32_t color) {
        Ball* b = newBall(*state);
        b->x = x;
        b->y = y;
        b->radius = r;
        b->color = color;
        appendBall(state->balls, b);
    };
    add(-600.0, -300.0, 5.0, 0x000080FFu);
    add(0.0, 0.0, 12.5, 0x00FF0000u);
    add(-601.5, 299.9, 100.0, 0);
    add(-1700.0, 0.0, 1.0, 0);
    const test::ScratchFolder scratch("frame-log");
    // The writer makes the missing folders.
    const fs::path path = scratch / "nested" / "Screen#3.dat";
    ASSERT_TRUE(writeFrameLog(*state, path.string().c_str()));
    EXPECT_EQ(test::readFile(path), test::withPlatformLineEnds("   0    0   5.0 255 128   0\n"
                                                              " 600  300  12.5   0   0 255\n"
                                                              "  -1  599 100.0   0   0   0\n"
                                                              "-1100  300   1.0   0   0   0\n"));
}

TEST(FrameLog, EmptyRoomGivesEmptyFile) {
    auto state = std::make_unique<RunState>();
    const test::ScratchFolder scratch("frame-log");
    const fs::path path = scratch / "Screen#0.dat";
    ASSERT_TRUE(writeFrameLog(*state, path.string().c_str()));
    EXPECT_EQ(fs::file_size(path), 0u);
}

}  // namespace
}  // namespace caloria
