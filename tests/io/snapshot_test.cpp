/*
 * Turns pictures into files with writeSnapshotBitmap, reads the files back as raw bytes and
 * compares them with the bitmap layout: 54 bytes of headers, then rows of three bytes a pixel,
 * bottom row first, each filled with zeros to a multiple of four. The fixture's writeAndRead does
 * the round trip below a scratch folder, and read16 and read32 pick header fields out of the
 * result. The tests for wider rows and for an unwritable path call the writer themselves, as they
 * need their own view or a failing result.
 */
#include "io/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

class SnapshotTest : public ::testing::Test {
protected:
    // A failed write is recorded without stopping the test; a missing file then reads as no bytes.
    std::vector<uint8_t> writeAndRead(const Picture& s, const std::string& name = "Screen#0.dat") {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(writeSnapshotBitmap(s.view(), path.c_str()));
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Must stay above dir: members are initialised in the order of declaration, and dir is built
    // from this one.
    test::ScratchFolder scratch{"snapshot"};
    // Not made: the writer makes missing folders.
    fs::path dir = scratch / "out";
};

// Low byte first, as bitmap headers are stored. at() throws on a file that is too short instead of
// reading past its end.
uint32_t read16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is made unsigned before the shift, since as an int a value of 0x80 or more
    // would run into the sign bit.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

// 1210 pixels take 3630 bytes and are filled to 3632; 1212 take 3636, already a multiple of four.
TEST(SnapshotStride, ThreeBytesAPixelRoundedUpToFour) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16},
                                                            {1210, 3632}, {1212, 3636}};
    for (const auto& [width, stride] : cases) EXPECT_EQ(snapshotRowStride(width), stride) << width;
}

TEST_F(SnapshotTest, HeadersOfTheWindowSurface) {
    const Picture s(1210, 700);
    const std::vector<uint8_t> b = writeAndRead(s);
    ASSERT_EQ(b.size(), 54u + 700u * 3632u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(read32(b, 2), b.size());  // bfSize
    EXPECT_EQ(read16(b, 6), 0u);
    EXPECT_EQ(read16(b, 8), 0u);
    EXPECT_EQ(read32(b, 10), 54u);
    EXPECT_EQ(read32(b, 14), 40u);
    EXPECT_EQ(read32(b, 18), 1210u);
    EXPECT_EQ(read32(b, 22), 700u);
    EXPECT_EQ(read16(b, 26), 1u);
    EXPECT_EQ(read16(b, 28), 24u);
    for (size_t at : {30u, 34u, 38u, 42u, 46u, 50u}) EXPECT_EQ(read32(b, at), 0u) << "offset " << at;
}

TEST_F(SnapshotTest, RowsRunBottomUpInBlueGreenRedWithZeroFilling) {
    // 3 x 2: rows of 9 bytes filled to 12. Every pixel distinct in every byte.
    Picture s(3, 2);
    // Blue sits in bits 16 to 23 and red in the low byte: 0xFF030201 becomes the bytes 03 02 01,
    // and its top byte is dropped.
    const uint32_t colors[2][3] = {{0x030201u, 0x060504u, 0x090807u}, {0x0C0B0Au, 0x0F0E0Du, 0x121110u}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) s.pixels[y * 3 + x] = 0xFF000000u | colors[y][x];
    const std::vector<uint8_t> b = writeAndRead(s);
    const std::vector<uint8_t> pixels(b.begin() + 54, b.end());
    const std::vector<uint8_t> want = {
        0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,  // bottom row first
        0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0,
    };
    EXPECT_EQ(pixels, want);
    EXPECT_EQ(read32(b, 2), b.size());
}

TEST_F(SnapshotTest, FillingBytesOnlyWhereRowsNeedThem) {
    struct Case {
        int width;
        size_t filling;
        const char* name;
    };
    for (const Case& c : {Case{1210, 2, "w1210.dat"}, Case{1212, 0, "w1212.dat"}}) {
        Picture s(c.width, 3);
        // With every pixel byte 0xFF, a zero inside a row can only be filling.
        std::fill(s.pixels.begin(), s.pixels.end(), 0xFFFFFFFFu);
        const std::vector<uint8_t> b = writeAndRead(s, c.name);
        const size_t stride = static_cast<size_t>(c.width) * 3 + c.filling;
        ASSERT_EQ(b.size(), 54 + 3 * stride) << c.width;
        EXPECT_EQ(read32(b, 2), b.size());
        for (size_t row = 0; row < 3; ++row) {
            const size_t start = 54 + row * stride;
            // For 1210 the last pixel byte is at 3629 in the row and the filling at 3630 and 3631;
            // for 1212 the loop below does not run.
            EXPECT_EQ(b[start + static_cast<size_t>(c.width) * 3 - 1], 0xFF) << c.width;
            for (size_t k = 0; k < c.filling; ++k) EXPECT_EQ(b[start + c.width * 3 + k], 0) << c.width;
        }
    }
}

TEST_F(SnapshotTest, ViewWithWiderRowsIsReadByItsStride) {
    // A 2 x 2 picture inside rows of 3 pixels: the third pixel of each row
    // must never reach the file.
    const std::vector<uint32_t> memory = {0xFF030201u, 0xFF060504u, 0xFFEEEEEEu,
                                          0xFF0C0B0Au, 0xFF0F0E0Du, 0xFFEEEEEEu};
    const std::string path = (dir / "padded.dat").string();
    // The stride is 12 bytes for 2 pixels. Stepping by width * 4 = 8 instead would start the
    // second row at a 0xFFEEEEEE pixel.
    ASSERT_TRUE(writeSnapshotBitmap(PixelView{memory.data(), 2, 2, 3 * 4}, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    // Without the extra parentheses this line would declare a function.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> want = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0, 0,
                                       0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0};
    ASSERT_EQ(b.size(), 54u + want.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()), want);
}

TEST_F(SnapshotTest, MissingFoldersAreCreated) {
    Picture s(2, 2);
    const std::vector<uint8_t> b = writeAndRead(s, "garbage/deeper/Screen#1.dat");
    EXPECT_EQ(b.size(), 54u + 2u * 8u);
}

TEST_F(SnapshotTest, UnwritablePathFailsAndWritesNothing) {
    fs::create_directories(dir);
    const fs::path notAFolder = dir / "plain";
    // The temporary stream closes at the end of the statement, so the byte is in the file before
    // the writer is tried.
    std::ofstream(notAFolder) << "x";
    const std::string path = (notAFolder / "Screen#0.dat").string();
    Picture s(4, 4);
    EXPECT_FALSE(writeSnapshotBitmap(s.view(), path.c_str()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(fs::file_size(notAFolder), 1u);
}

}  // namespace
}  // namespace caloria
