#include "ui/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/state.h"
#include "ui/render/surface_host.h"

namespace caloria {
namespace {

constexpr uint32_t green = 0x0000FF00u;
constexpr uint32_t red = 0x000000FFu;
constexpr uint32_t blue = 0x00FF0000u;
constexpr uint32_t white = 0x00FFFFFFu;

void paint(Surface& s, uint32_t color) {
    std::fill(s.pixels(), s.pixels() + static_cast<size_t>(s.width()) * s.height(), opaque(color));
}

// Room coordinates of the pixel (px, py) plus a fraction.
Ball ballAt(double roomX, double roomY, double radius, uint32_t color = 0) {
    Ball b;
    b.x = roomX;
    b.y = roomY;
    b.radius = radius;
    b.color = color;
    return b;
}

int countDiffering(const Surface& a, const Surface& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class RendererTest : public ::testing::Test {
protected:
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
    RenderSurfaces surfaces{*state};
    Ball& addBall(double x, double y, double r, uint32_t color) {
        Ball* b = newBall(*state);
        b->x = x;
        b->y = y;
        b->radius = r;
        b->color = color;
        appendBall(state->balls, b);
        return *b;
    }
};

TEST_F(RendererTest, SurfacesAreTheWindowsOuterSizeAndBlack) {
    EXPECT_EQ(surfaceWidth(*state), 1210);
    EXPECT_EQ(surfaceHeight(*state), 700);
    for (const Surface* s : {&surfaces.window, &surfaces.backBuffer}) {
        EXPECT_EQ(s->width(), 1210);
        EXPECT_EQ(s->height(), 700);
        EXPECT_EQ(s->pixel(0, 0), 0u);
        EXPECT_EQ(s->pixel(1209, 699), 0u);
        EXPECT_EQ(s->pixels()[0], 0xFF000000u);  // opaque black
    }
}

TEST_F(RendererTest, BallCentresMapToPixelsTruncatingTowardZero) {
    struct Case {
        double x, y, r;
        DiscBounds want;
    };
    const std::vector<Case> cases = {
        {-600.0 + 0.7, 0.0, 5.0, {-5, 295, 5, 305}},         // 0.7 from the left wall: clipped at -5
        {-600.5, -300.5, 2.0, {-2, -2, 2, 2}},                // -0.5 truncates to pixel 0, not -1
        {-601.5, -301.5, 2.0, {-3, -3, 1, 1}},                // -1.5 gives -1
        {-560.0, -260.0, 0.5, {39, 39, 40, 40}},              // radius 0.5: one pixel wide
        {-600.0 + 2.0, -300.0 + 2.0, 4.3, {-2, -2, 6, 6}},    // trunc(-2.3) = -2
        {-600.0 + 100.9, -300.0 + 50.99, 4.3, {95, 45, 104, 54}},
        {599.0, 299.0, 15.1, {1183, 583, 1214, 614}},  // 1199 - 15.1 = 1183.9
    };
    const PixelMapping m = pixelMapping(*state);
    EXPECT_EQ(m.scaleX, 1.0);
    EXPECT_EQ(m.scaleY, 1.0);
    for (const Case& c : cases) {
        const DiscBounds b = ballBounds(m, ballAt(c.x, c.y, c.r));
        EXPECT_EQ(b.left, c.want.left) << c.x << "," << c.y << " r " << c.r;
        EXPECT_EQ(b.top, c.want.top) << c.x << "," << c.y << " r " << c.r;
        EXPECT_EQ(b.right, c.want.right) << c.x << "," << c.y << " r " << c.r;
        EXPECT_EQ(b.bottom, c.want.bottom) << c.x << "," << c.y << " r " << c.r;
    }
}

TEST_F(RendererTest, HalfPixelBallDrawsOnePixelOnBothSurfaces) {
    paint(surfaces.window, green);
    paint(surfaces.backBuffer, green);
    surfaces.drawBall(ballAt(-560.0, -260.0, 0.5), red);
    for (const Surface* s : {&surfaces.window, &surfaces.backBuffer}) {
        int changed = 0;
        for (int y = 30; y < 50; ++y)
            for (int x = 30; x < 50; ++x) changed += s->pixel(x, y) != green;
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(s->pixel(39, 39), 0u);  // a one-pixel disc is all outline
    }
}

TEST_F(RendererTest, BallIsDrawnOnBothSurfacesAndErasedInBlack) {
    const Ball a = ballAt(-500.0, -200.0, 10.0);  // pixel (100, 100)
    const Ball b = ballAt(-490.0, -200.0, 10.0);  // pixel (110, 100), overlapping a
    paint(surfaces.window, green);
    paint(surfaces.backBuffer, green);
    surfaces.drawBall(a, red);
    surfaces.drawBall(b, blue);
    EXPECT_EQ(surfaces.window.pixel(95, 100), red);
    EXPECT_EQ(surfaces.window.pixel(112, 100), blue);
    EXPECT_EQ(surfaces.window.pixel(90, 90), green);  // a's corner lies outside its disc
    EXPECT_EQ(surfaces.window.pixel(90, 100), 0u);  // outline at a's left edge
    EXPECT_EQ(countDiffering(surfaces.window, surfaces.backBuffer), 0);

    surfaces.drawBall(b, 0);
    for (const Surface* s : {&surfaces.window, &surfaces.backBuffer}) {
        EXPECT_EQ(s->pixel(110, 100), 0u);
        EXPECT_EQ(s->pixel(104, 100), 0u);  // a's part under b is blackened too
        EXPECT_EQ(s->pixel(95, 100), red);
    }
}

TEST_F(RendererTest, RepaintAllClearsOnlyTheWindowAndDrawsInListOrder) {
    surfaces.drawBall(ballAt(0.0, 0.0, 20.0), green);  // a stale picture on both
    addBall(-500.0, -200.0, 10.0, red);
    addBall(-492.0, -200.0, 10.0, blue);  // later in the list: on top where they overlap
    surfaces.repaintAll(state->balls);

    EXPECT_EQ(surfaces.window.pixel(600, 300), 0u);
    EXPECT_EQ(surfaces.backBuffer.pixel(600, 300), green);
    for (const Surface* s : {&surfaces.window, &surfaces.backBuffer}) {
        EXPECT_EQ(s->pixel(96, 100), red);
        EXPECT_EQ(s->pixel(102, 100), blue);
    }

    state->balls = {};
    surfaces.repaintAll(state->balls);
    for (int y = 0; y < 700; y += 7)
        for (int x = 0; x < 1210; x += 7) ASSERT_EQ(surfaces.window.pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(surfaces.backBuffer.pixel(96, 100), red);
}

TEST(FrameCounter, TextIsTheCounterFormat) {
    struct Case {
        int32_t number;
        const char* text;
    };
    for (const Case& c : {Case{7, " Current frame :      7  "}, Case{123456, " Current frame : 123456  "},
                          Case{1234567, " Current frame : 1234567  "}, Case{-12, " Current frame :    -12  "}}) {
        char buffer[40];
        const int length = formatFrameCounter(buffer, sizeof buffer, c.number);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
    }
}

TEST_F(RendererTest, FrameCounterDrawsOnlyInItsCornerOfTheWindow) {
    paint(surfaces.window, green);
    paint(surfaces.backBuffer, green);
    surfaces.drawFrameCounter(7);
    int whites = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1210; ++x) {
            const uint32_t p = surfaces.window.pixel(x, y);
            if (x >= 1030 && y >= 660) {
                ASSERT_TRUE(p == 0u || p == white) << x << "," << y;
                whites += p == white;
            } else {
                ASSERT_EQ(p, green) << x << "," << y;
            }
            ASSERT_EQ(surfaces.backBuffer.pixel(x, y), green) << x << "," << y;
        }
    EXPECT_GT(whites, 0);

    std::vector<uint32_t> seven(1210 * 700), eight(1210 * 700);
    surfaces.window.copyPixelsTo(seven.data());
    surfaces.drawFrameCounter(8);
    surfaces.window.copyPixelsTo(eight.data());
    EXPECT_NE(seven, eight);
}

TEST_F(RendererTest, PaintReplacesTheWindowByTheBackBuffer) {
    surfaces.drawBall(ballAt(0.0, 0.0, 30.0), red);
    surfaces.repaintAll(state->balls);  // window black, back buffer keeps the ball
    surfaces.drawFrameCounter(3);
    surfaces.paintWindow();
    EXPECT_EQ(countDiffering(surfaces.window, surfaces.backBuffer), 0);
    EXPECT_EQ(surfaces.window.pixel(600, 300), red);
}

class TestHost : public SurfaceHost {
public:
    using SurfaceHost::SurfaceHost;
    void runStartupDialog(StartupDialog) override {}
};

// The host draws either on the caller's thread or on a drawing thread of its
// own; every host test runs both ways.
class HostTest : public RendererTest, public ::testing::WithParamInterface<DrawMode> {};

INSTANTIATE_TEST_SUITE_P(BothModes, HostTest, ::testing::Values(DrawMode::Inline, DrawMode::Threaded),
                         [](const auto& info) { return info.param == DrawMode::Inline ? "Inline" : "Threaded"; });

TEST_P(HostTest, RunsInTheModeAsked) {
    TestHost host(*state, GetParam());
    EXPECT_EQ(host.threaded(), GetParam() == DrawMode::Threaded);
}

TEST_P(HostTest, RepaintsTheStatesBallsAndSnapshotsTheWindowSurface) {
    TestHost host(*state, GetParam());
    SimulationHost& asHost = host;
    addBall(-500.0, -200.0, 10.0, red);
    // A disc still on its way when the repaint comes is drawn first: the
    // repaint then blacks it out of the window surface, and the back buffer
    // keeps it.
    const Ball queued = ballAt(0.0, 150.0, 8.0, green);
    asHost.drawBall(queued, green);
    asHost.sweepFinished();
    host.backBuffer().drawDisc(300, 300, 320, 320, blue);  // only in the back buffer
    asHost.repaintAll();
    EXPECT_EQ(host.window().pixel(100, 100), red);
    EXPECT_EQ(host.window().pixel(600, 450), 0u);
    EXPECT_EQ(host.backBuffer().pixel(600, 450), green);

    // The snapshot holds every disc asked for before it.
    asHost.drawBall(queued, blue);
    // One folder per mode: tests may run at the same time.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      (GetParam() == DrawMode::Inline ? "caloria_snapshot_inline" : "caloria_snapshot_threaded");
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "Screen#0.dat").string();
    ASSERT_TRUE(asHost.writeSnapshot(path.c_str()));
    std::vector<unsigned char> bytes;
    {
        // Closed before the folder is removed, which Windows refuses while a
        // file in it is open.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(bytes.size(), 54u + 700u * 3632u);
    auto at = [&](int x, int y) {
        const size_t o = 54 + static_cast<size_t>(699 - y) * 3632 + static_cast<size_t>(x) * 3;
        return static_cast<uint32_t>(bytes[o + 2]) | bytes[o + 1] << 8 | bytes[o] << 16;
    };
    EXPECT_EQ(at(100, 100), red);
    EXPECT_EQ(at(310, 310), 0u);
    EXPECT_EQ(at(600, 450), blue);
    std::filesystem::remove_all(dir);
}

TEST_P(HostTest, BatchLetsAWaitingReaderInWithWholeDiscs) {
    TestHost host(*state, GetParam());
    SimulationHost& asHost = host;
    const Ball ball = ballAt(0.0, 0.0, 20.0, red);
    asHost.drawBall(ball, red);
    // The batch holds the surfaces; a reader announces itself and is let in
    // at the next disc. The disc is drawn over and over in two colours, so a
    // picture taken half-way through one would show both; the reader must
    // see one colour over the whole disc (or none yet, when the drawing
    // thread has not got to the first).
    std::vector<uint32_t> picture(static_cast<size_t>(host.window().width()) * host.window().height(), 1u);
    std::atomic<bool> taken{false};
    std::thread reader([&] {
        host.window().copyPixelsTo(picture.data());
        taken = true;
    });
    for (int i = 0; i < 2000000 && !taken; ++i) {
        asHost.drawBall(ball, (i % 2) ? red : green);
        if (i % 2 == 0) std::this_thread::yield();
    }
    reader.join();
    const DiscBounds b = ballBounds(surfaces.mapping(), ball);
    std::set<uint32_t> inside;
    for (int y = b.top + 2; y < b.bottom - 2; ++y)
        for (int x = b.left + 2; x < b.right - 2; ++x) {
            const int dx = 2 * x + 1 - b.left - b.right, dy = 2 * y + 1 - b.top - b.bottom;
            if (dx * dx + dy * dy < 30 * 30) inside.insert(picture[static_cast<size_t>(y) * host.window().width() + x] & 0xFFFFFFu);
        }
    ASSERT_EQ(inside.size(), 1u) << "a disc seen half drawn";
    const uint32_t seen = *inside.begin();
    EXPECT_TRUE(seen == red || seen == green || (seen == 0 && host.threaded())) << std::hex << seen;
    asHost.sweepFinished();
    host.finishDrawing();
    std::unique_lock<std::mutex> lock(host.window().mutex(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock()) << "the surface stays locked after the drawing is done";
}

TEST_P(HostTest, MovesGiveThePixelsOfEraseThenDraw) {
    // The host merges each erase with the draw that follows it; the pixels
    // must be those of the plain erase-then-draw on both surfaces, with
    // overlapping balls, clipped edges, sub-pixel and long moves, and sizes
    // beyond the kept shapes. The balls move on while earlier discs may still
    // be on their way to the surfaces, and the queue fills and wraps.
    TestHost host(*state, GetParam());
    SimulationHost& asHost = host;
    RenderSurfaces& plain = surfaces;
    uint32_t seed = 12345;
    auto next = [&](double lo, double hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < 300; ++i) {
        const double r = i == 0 ? 140.0 : i % 7 == 0 ? 0.5 : next(1.0, 30.0);
        balls.push_back(ballAt(next(-640.0, 640.0), next(-340.0, 340.0), r, 0x010203u * (i + 1)));
    }
    for (int step = 0; step < 60; ++step) {
        for (size_t i = 0; i < balls.size(); ++i) {
            Ball& b = balls[i];
            asHost.drawBall(b, 0);
            plain.drawBall(b, 0);
            const double jump = i % 5 == 0 ? 25.0 : 0.6;
            b.x += next(-jump, jump);
            b.y += next(-jump, jump);
            asHost.drawBall(b, b.color);
            plain.drawBall(b, b.color);
        }
        if (step % 9 == 4) {  // a lone erase, then another ball's draw
            asHost.drawBall(balls[3], 0);
            plain.drawBall(balls[3], 0);
            asHost.drawBall(balls[4], balls[4].color);
            plain.drawBall(balls[4], balls[4].color);
        }
        asHost.sweepFinished();
    }
    host.finishDrawing();
    EXPECT_EQ(countDiffering(host.window(), plain.window), 0);
    EXPECT_EQ(countDiffering(host.backBuffer(), plain.backBuffer), 0);
}

TEST_P(HostTest, FrameCounterComesAfterTheDiscsBeforeIt) {
    TestHost host(*state, GetParam());
    SimulationHost& asHost = host;
    // A disc reaching into the counter's corner, then the counter over it.
    const int x = host.window().width() - frameCounterWidth + 20;
    const int y = host.window().height() - frameCounterHeight + 20;
    const Ball corner = ballAt(x - 605.0, y - 300.0, 30.0, red);
    for (int i = 0; i < 5000; ++i) asHost.drawBall(corner, i % 2 ? red : green);
    asHost.drawFrameCounter(7);
    EXPECT_EQ(host.window().pixel(x + 1, y + 1), 0u) << "the counter's black area covers the disc";
    host.finishDrawing();
    EXPECT_EQ(host.window().pixel(x + 1, y + 1), 0u);
}

}  // namespace
}  // namespace caloria
