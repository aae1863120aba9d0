#include "loop/run_state.h"
#include "render/renderer.h"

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
#include "host/surface_host.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"

namespace caloria {
namespace {

constexpr uint32_t green = 0x0000FF00u;
constexpr uint32_t red = 0x000000FFu;
constexpr uint32_t blue = 0x00FF0000u;
constexpr uint32_t white = 0x00FFFFFFu;

void paint(Surface::Lock&& batch, uint32_t color) {
    const Surface& s = batch.surface();
    std::fill(batch.pixels(), batch.pixels() + static_cast<size_t>(s.width()) * s.height(), opaque(color));
}

// Both surfaces in one colour, as a paint leaves them: equal again.
void paintBoth(RenderSurfaces& surfaces, uint32_t color) {
    paint(surfaces.drawOnBackBufferAlone(), color);
    surfaces.paintWindow();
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

int countDiffering(const SurfacePicture& a, const SurfacePicture& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class RendererTest : public ::testing::Test {
protected:
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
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
    for (const SurfacePicture& s : {SurfacePicture(surfaces.window()), surfaces.backBuffer()}) {
        EXPECT_EQ(s.width(), 1210);
        EXPECT_EQ(s.height(), 700);
        EXPECT_EQ(s.pixel(0, 0), 0u);
        EXPECT_EQ(s.pixel(1209, 699), 0u);
        EXPECT_EQ(s.words()[0], 0xFF000000u);  // opaque black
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
    paintBoth(surfaces, green);
    surfaces.drawBall(ballAt(-560.0, -260.0, 0.5), red);
    for (const SurfacePicture& s : {SurfacePicture(surfaces.window()), surfaces.backBuffer()}) {
        int changed = 0;
        for (int y = 30; y < 50; ++y)
            for (int x = 30; x < 50; ++x) changed += s.pixel(x, y) != green;
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(s.pixel(39, 39), 0u);  // a one-pixel disc is all outline
    }
}

TEST_F(RendererTest, BallIsDrawnOnBothSurfacesAndErasedInBlack) {
    const Ball a = ballAt(-500.0, -200.0, 10.0);  // pixel (100, 100)
    const Ball b = ballAt(-490.0, -200.0, 10.0);  // pixel (110, 100), overlapping a
    paintBoth(surfaces, green);
    surfaces.drawBall(a, red);
    surfaces.drawBall(b, blue);
    EXPECT_EQ(surfaces.window().pixel(95, 100), red);
    EXPECT_EQ(surfaces.window().pixel(112, 100), blue);
    EXPECT_EQ(surfaces.window().pixel(90, 90), green);  // a's corner lies outside its disc
    EXPECT_EQ(surfaces.window().pixel(90, 100), 0u);  // outline at a's left edge
    EXPECT_EQ(countDiffering(SurfacePicture(surfaces.window()), surfaces.backBuffer()), 0);

    surfaces.drawBall(b, 0);
    for (const SurfacePicture& s : {SurfacePicture(surfaces.window()), surfaces.backBuffer()}) {
        EXPECT_EQ(s.pixel(110, 100), 0u);
        EXPECT_EQ(s.pixel(104, 100), 0u);  // a's part under b is blackened too
        EXPECT_EQ(s.pixel(95, 100), red);
    }
}

TEST_F(RendererTest, RepaintAllClearsOnlyTheWindowAndDrawsInListOrder) {
    surfaces.drawBall(ballAt(0.0, 0.0, 20.0), green);  // a stale picture on both
    addBall(-500.0, -200.0, 10.0, red);
    addBall(-492.0, -200.0, 10.0, blue);  // later in the list: on top where they overlap
    surfaces.repaintAll(state->balls);

    EXPECT_EQ(surfaces.window().pixel(600, 300), 0u);
    EXPECT_EQ(surfaces.backBuffer().pixel(600, 300), green);
    for (const SurfacePicture& s : {SurfacePicture(surfaces.window()), surfaces.backBuffer()}) {
        EXPECT_EQ(s.pixel(96, 100), red);
        EXPECT_EQ(s.pixel(102, 100), blue);
    }

    state->balls = {};
    surfaces.repaintAll(state->balls);
    for (int y = 0; y < 700; y += 7)
        for (int x = 0; x < 1210; x += 7) ASSERT_EQ(surfaces.window().pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(surfaces.backBuffer().pixel(96, 100), red);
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
    paintBoth(surfaces, green);
    surfaces.drawFrameCounter(7);
    const SurfacePicture back = surfaces.backBuffer();
    int whites = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1210; ++x) {
            const uint32_t p = surfaces.window().pixel(x, y);
            if (x >= 1030 && y >= 660) {
                ASSERT_TRUE(p == 0u || p == white) << x << "," << y;
                whites += p == white;
            } else {
                ASSERT_EQ(p, green) << x << "," << y;
            }
            ASSERT_EQ(back.pixel(x, y), green) << x << "," << y;
        }
    EXPECT_GT(whites, 0);

    std::vector<uint32_t> seven(1210 * 700), eight(1210 * 700);
    surfaces.window().copyPixelsTo(seven.data());
    surfaces.drawFrameCounter(8);
    surfaces.window().copyPixelsTo(eight.data());
    EXPECT_NE(seven, eight);
}

TEST_F(RendererTest, PaintReplacesTheWindowByTheBackBuffer) {
    surfaces.drawBall(ballAt(0.0, 0.0, 30.0), red);
    surfaces.repaintAll(state->balls);  // window black, back buffer keeps the ball
    surfaces.drawFrameCounter(3);
    surfaces.paintWindow();
    EXPECT_EQ(countDiffering(SurfacePicture(surfaces.window()), surfaces.backBuffer()), 0);
    EXPECT_EQ(surfaces.window().pixel(600, 300), red);
}

using TestHost = test::QuietSurfaceHost;

// The host draws either on the caller's thread or on a drawing thread of its
// own, and each disc once while the surfaces are equal or always on both;
// every host test runs all four ways.
struct HostMode {
    DrawMode draw;
    SurfaceDrawing surfaces;
};

void PrintTo(const HostMode& mode, std::ostream* out) {
    *out << (mode.draw == DrawMode::Inline ? "inline" : "threaded") << ", "
         << (mode.surfaces == SurfaceDrawing::Once ? "once" : "twice");
}

class HostTest : public RendererTest, public ::testing::WithParamInterface<HostMode> {
protected:
    DrawMode drawMode() const { return GetParam().draw; }
    std::unique_ptr<TestHost> makeHost() { return std::make_unique<TestHost>(*state, GetParam().draw, GetParam().surfaces); }
    std::string modeName() const {
        return std::string(GetParam().draw == DrawMode::Inline ? "inline" : "threaded") +
               (GetParam().surfaces == SurfaceDrawing::Once ? "_once" : "_twice");
    }
};

INSTANTIATE_TEST_SUITE_P(AllModes, HostTest,
                         ::testing::Values(HostMode{DrawMode::Inline, SurfaceDrawing::Once},
                                           HostMode{DrawMode::Threaded, SurfaceDrawing::Once},
                                           HostMode{DrawMode::Inline, SurfaceDrawing::Twice},
                                           HostMode{DrawMode::Threaded, SurfaceDrawing::Twice}),
                         [](const auto& info) {
                             return std::string(info.param.draw == DrawMode::Inline ? "Inline" : "Threaded") +
                                    (info.param.surfaces == SurfaceDrawing::Once ? "Once" : "Twice");
                         });

TEST_P(HostTest, RunsInTheModeAsked) {
    auto host = makeHost();
    EXPECT_EQ(host->threaded(), drawMode() == DrawMode::Threaded);
    EXPECT_EQ(host->surfacesEqual(), GetParam().surfaces == SurfaceDrawing::Once);
}

TEST_P(HostTest, RepaintsTheStatesBallsAndSnapshotsTheWindowSurface) {
    auto hostOwner = makeHost();
    TestHost& host = *hostOwner;
    LoopHost& asHost = host;
    addBall(-500.0, -200.0, 10.0, red);
    // A disc still on its way when the repaint comes is drawn first: the
    // repaint then blacks it out of the window surface, and the back buffer
    // keeps it.
    const Ball queued = ballAt(0.0, 150.0, 8.0, green);
    asHost.drawBall(queued, green);
    asHost.sweepFinished();
    host.drawOnBackBufferAlone().drawDisc(300, 300, 320, 320, blue);  // only in the back buffer
    asHost.repaintAll();
    EXPECT_EQ(host.window().pixel(100, 100), red);
    EXPECT_EQ(host.window().pixel(600, 450), 0u);
    EXPECT_EQ(host.backBuffer().pixel(600, 450), green);

    // The snapshot holds every disc asked for before it.
    asHost.drawBall(queued, blue);
    const test::ScratchFolder dir("host-snapshot");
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
}

TEST_P(HostTest, BatchLetsAWaitingReaderInWithWholeDiscs) {
    auto hostOwner = makeHost();
    TestHost& host = *hostOwner;
    LoopHost& asHost = host;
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
    EXPECT_TRUE(host.window().lockFree()) << "the surface stays locked after the drawing is done";
}

TEST_P(HostTest, MovesGiveThePixelsOfEraseThenDraw) {
    // The host merges each erase with the draw that follows it; the pixels
    // must be those of the plain erase-then-draw on both surfaces, with
    // overlapping balls, clipped edges, sub-pixel and long moves, and sizes
    // beyond the kept shapes. The balls move on while earlier discs may still
    // be on their way to the surfaces, and the queue fills and wraps.
    auto hostOwner = makeHost();
    TestHost& host = *hostOwner;
    LoopHost& asHost = host;
    RenderSurfaces plain(*state, SurfaceDrawing::Twice);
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
    EXPECT_EQ(countDiffering(SurfacePicture(host.window()), SurfacePicture(plain.window())), 0);
    EXPECT_EQ(countDiffering(host.backBuffer(), plain.backBuffer()), 0);
}

TEST_P(HostTest, FrameCounterComesAfterTheDiscsBeforeIt) {
    auto hostOwner = makeHost();
    TestHost& host = *hostOwner;
    LoopHost& asHost = host;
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

// ---- sequences of every kind of drawing, against the plain two-surface way ----

// What a shell shows: kept up to date only through present's changed
// rectangles, so it must equal the window surface after every present.
class Screen {
public:
    explicit Screen(const Surface& s) : pixels_(static_cast<size_t>(s.width()) * s.height(), 0x12345678u) {}
    void present(const Surface& surface) {
        surface.present([&](const PixelView& view, const PixelRect& changed) {
            for (int y = changed.top; y < changed.bottom; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(view.pixels) +
                                                                    static_cast<size_t>(y) * view.stride);
                std::copy(row + changed.left, row + changed.right, pixels_.begin() + static_cast<ptrdiff_t>(y) * view.width + changed.left);
            }
        });
    }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    std::vector<uint32_t> pixels_;
};


// Two pictures compared whole, in buffers kept between comparisons.
class Comparison {
public:
    bool same(const Surface& a, const Surface& b) {
        first_.resize(static_cast<size_t>(a.width()) * a.height());
        second_.resize(static_cast<size_t>(b.width()) * b.height());
        a.copyPixelsTo(first_.data());
        b.copyPixelsTo(second_.data());
        return first_ == second_;
    }
    bool same(const SurfacePicture& a, const SurfacePicture& b) { return a == b; }
    bool same(const Surface& a, const std::vector<uint32_t>& b) {
        first_.resize(static_cast<size_t>(a.width()) * a.height());
        a.copyPixelsTo(first_.data());
        return first_ == b;
    }

private:
    std::vector<uint32_t> first_, second_;
};

// The host under test and the plain two-surface drawing, fed alike.
struct SequenceWorld {
    SimulationState& state;
    TestHost& host;
    RenderSurfaces& plain;
    Screen& screen;
    uint32_t seed = 99;
    int32_t frame = 0;

    double next(double lo, double hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65535.0;
    }
    void drawBall(const Ball& b, uint32_t color) {
        static_cast<LoopHost&>(host).drawBall(b, color);
        plain.drawBall(b, color);
    }
    void move(Ball& b, double jump) {
        drawBall(b, 0);
        b.x += next(-jump, jump);
        b.y += next(-jump, jump);
        drawBall(b, b.color);
    }
};

struct SequenceStep {
    const char* name;
    void (*run)(SequenceWorld&);
};

// The last ball of the list sits on the counter's corner.
Ball& cornerBall(SimulationState& state) { return *state.balls.last; }

const SequenceStep sequenceSteps[] = {
    {"moves",
     [](SequenceWorld& w) {
         int i = 0;
         for (Ball* b = w.state.balls.first; b != nullptr; b = b->next, ++i) w.move(*b, i % 4 == 0 ? 20.0 : 0.7);
         static_cast<LoopHost&>(w.host).sweepFinished();
     }},
    {"lone draws",
     [](SequenceWorld& w) {
         // New colours without an erase, and a lone erase followed by another
         // ball's draw.
         Ball* b = w.state.balls.first;
         b->color = 0x00FFFFFFu & (b->color * 7 + 0x050403u);
         w.drawBall(*b, b->color);
         w.drawBall(*b->next, 0);
         w.drawBall(*b->next->next, b->next->next->color);
         static_cast<LoopHost&>(w.host).sweepFinished();
     }},
    {"corner",
     [](SequenceWorld& w) {
         // In and out of the counter's corner, across its edge.
         Ball& b = cornerBall(w.state);
         for (int i = 0; i < 6; ++i) w.move(b, 30.0);
         static_cast<LoopHost&>(w.host).sweepFinished();
     }},
    {"repaint",
     [](SequenceWorld& w) {
         static_cast<LoopHost&>(w.host).repaintAll();
         w.plain.repaintAll(w.state.balls);
     }},
    {"counter",
     [](SequenceWorld& w) {
         ++w.frame;
         static_cast<LoopHost&>(w.host).drawFrameCounter(w.frame);
         w.plain.drawFrameCounter(w.frame);
     }},
    {"paint",
     [](SequenceWorld& w) {
         w.host.finishDrawing();
         w.host.paintWindow();
         w.plain.paintWindow();
     }},
};

// A sequence over k kinds in which every run of n of them comes once
// (a de Bruijn sequence, from the Lyndon words in order).
std::vector<size_t> everyRunOf(size_t k, size_t n) {
    std::vector<size_t> word(n + 1, 0), sequence;
    auto build = [&](auto& self, size_t t, size_t p) -> void {
        if (t > n) {
            if (n % p == 0) sequence.insert(sequence.end(), word.begin() + 1, word.begin() + static_cast<ptrdiff_t>(p) + 1);
            return;
        }
        word[t] = word[t - p];
        self(self, t + 1, p);
        for (size_t j = word[t - p] + 1; j < k; ++j) {
            word[t] = j;
            self(self, t + 1, t);
        }
    };
    build(build, 1, 1);
    // The sequence is cyclic: its first n - 1 kinds again close the last runs.
    sequence.insert(sequence.end(), sequence.begin(), sequence.begin() + static_cast<ptrdiff_t>(n - 1));
    return sequence;
}

TEST(EveryRunOf, HoldsEachRunOnce) {
    const std::vector<size_t> s = everyRunOf(6, 3);
    ASSERT_EQ(s.size(), 6u * 6u * 6u + 2u);
    std::set<size_t> runs;
    for (size_t i = 0; i + 2 < s.size(); ++i) runs.insert(s[i] * 36 + s[i + 1] * 6 + s[i + 2]);
    EXPECT_EQ(runs.size(), 216u);
}

TEST_P(HostTest, EverySequenceOfDrawingGivesThePlainPictures) {
    // Steps of six kinds in a sequence that holds every run of three of them
    // (every order of any three kinds, each kind also after itself): after
    // every step, the window surface, what a shell shows of it and the back
    // buffer must be those of drawing every disc on both surfaces.
    uint32_t ballSeed = 7;
    auto random = [&](double lo, double hi) {
        ballSeed = ballSeed * 1103515245u + 12345u;
        return lo + (hi - lo) * ((ballSeed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < 30; ++i) {
        const double r = i == 0 ? 140.0 : i % 7 == 0 ? 0.5 : random(1.0, 25.0);
        addBall(random(-640.0, 640.0), random(-340.0, 340.0), r, 0x030507u * static_cast<uint32_t>(i + 1));
    }
    addBall(510.0, 365.0, 24.0, 0x0000FFFFu);  // across the corner's top edge (1030..1210, 660..700)
    auto host = makeHost();
    RenderSurfaces plain(*state, SurfaceDrawing::Twice);
    Screen screen(host->window());
    SequenceWorld world{*state, *host, plain, screen};
    Comparison compare;
    const std::vector<size_t> order = everyRunOf(std::size(sequenceSteps), 3);
    for (size_t i = 0; i < order.size(); ++i) {
        sequenceSteps[order[i]].run(world);
        host->finishDrawing();
        screen.present(host->window());
        std::string last;
        for (size_t j = i >= 2 ? i - 2 : 0; j <= i; ++j) last += std::string(" ") + sequenceSteps[order[j]].name + ",";
        ASSERT_TRUE(compare.same(host->window(), plain.window())) << "window surface at step " << i << " after" << last;
        ASSERT_TRUE(compare.same(host->window(), screen.pixels())) << "shown picture at step " << i << " after" << last;
        ASSERT_TRUE(compare.same(host->backBuffer(), plain.backBuffer())) << "back buffer at step " << i << " after" << last;
    }
}

TEST_P(HostTest, PaintsFromAnotherThreadKeepTheBackBufferExact) {
    // The window thread paints and shows while the balls move, repaint and
    // counters come: whenever the paints fall, the back buffer holds every
    // disc and nothing else, and a last paint gives the window its picture.
    for (int i = 0; i < 60; ++i) addBall(-600.0 + 20.0 * i, -250.0 + 9.5 * i, 3.0 + i % 11, 0x0A0B0Cu * (i + 1));
    auto host = makeHost();
    RenderSurfaces plain(*state, SurfaceDrawing::Twice);
    Screen screen(host->window());
    std::atomic<bool> stop{false};
    // One paint for each step the simulation has asked for, falling wherever
    // the drawing stands then, as a display's paints fall: painting without
    // pause would hand the surfaces over at every disc, which under a thread
    // sanitizer makes the test last minutes.
    std::atomic<int> stepsAsked{0};
    std::thread windowThread([&] {
        int painted = 0;
        while (!stop) {
            const int asked = stepsAsked.load();
            if (asked == painted) {
                std::this_thread::yield();
                continue;
            }
            painted = asked;
            host->paintWindow();
            screen.present(host->window());
        }
    });
    SequenceWorld world{*state, *host, plain, screen};
    for (int step = 0; step < 300; ++step) {
        sequenceSteps[0].run(world);
        stepsAsked.fetch_add(1);
        if (step % 37 == 5) {
            static_cast<LoopHost&>(*host).repaintAll();
            plain.repaintAll(state->balls);
        }
        if (step % 10 == 3) static_cast<LoopHost&>(*host).drawFrameCounter(step);
    }
    host->finishDrawing();
    stop = true;
    windowThread.join();
    EXPECT_TRUE(host->backBuffer() == plain.backBuffer());
    host->paintWindow();
    plain.paintWindow();
    EXPECT_TRUE(SurfacePicture(host->window()) == SurfacePicture(plain.window()));
    screen.present(host->window());
    EXPECT_TRUE(screen.pixels() == SurfacePicture(host->window()).words());
}

TEST(SurfacePair, EachDiscIsDrawnOnceUntilARepaintAndAgainAfterAPaint) {
    // Moves and counters keep the surfaces equal; a repaint parts them until
    // the next paint; a disc on one surface alone parts them too.
    RunState state;
    RenderSurfaces surfaces(state);
    Ball b = ballAt(0.0, 0.0, 10.0, red);
    surfaces.drawBall(b, red);
    surfaces.drawFrameCounter(1);
    EXPECT_TRUE(surfaces.equal());
    surfaces.repaintAll(state.balls);
    EXPECT_FALSE(surfaces.equal());
    surfaces.drawBall(b, green);
    EXPECT_FALSE(surfaces.equal());
    surfaces.paintWindow();
    EXPECT_TRUE(surfaces.equal());
    surfaces.drawOnWindowAlone().drawDisc(0, 0, 10, 10, blue);
    EXPECT_FALSE(surfaces.equal());
    EXPECT_EQ(surfaces.backBuffer().pixel(5, 5), 0u);
    EXPECT_EQ(surfaces.backBuffer().pixel(600, 300), green);
    surfaces.paintWindow();
    EXPECT_EQ(surfaces.window().pixel(5, 5), 0u);
    RenderSurfaces twice(state, SurfaceDrawing::Twice);
    twice.paintWindow();
    EXPECT_FALSE(twice.equal()) << "the reference draws on both surfaces always";
}

TEST(Present, HandsTheChangedRectangleOnceAndThenNothing) {
    Surface s(100, 50);
    struct Seen {
        PixelRect changed;
        PixelView view;
    };
    auto take = [&] {
        Seen seen;
        s.present([&](const PixelView& v, const PixelRect& c) {
            seen.view = v;
            seen.changed = c;
        });
        return seen;
    };
    const Seen first = take();
    EXPECT_EQ(first.view.width, 100);
    EXPECT_EQ(first.view.height, 50);
    EXPECT_EQ(first.view.stride, 400);
    EXPECT_EQ(first.changed.right - first.changed.left, 100) << "the first present hands the whole surface";
    EXPECT_EQ(first.changed.bottom - first.changed.top, 50);
    EXPECT_TRUE(take().changed.empty());
    Surface::Lock(s).drawDisc(10, 5, 20, 15, red);
    Surface::Lock(s).drawDisc(-30, 40, 5, 70, red);  // clipped at the left and bottom
    const PixelRect c = take().changed;
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.right, 20);
    EXPECT_EQ(c.bottom, 50);
    Surface::Lock(s).drawDisc(200, 200, 210, 210, red);  // wholly outside: nothing changes
    EXPECT_TRUE(take().changed.empty());
}

}  // namespace
}  // namespace caloria
