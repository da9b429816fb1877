// The desktop icons shipped on the install media, decoded as any PNG reader
// would (chunk CRCs, zlib with its checksum, scanline filters), show icon
// 128 pixel for pixel.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/resources.h"
#include "res/installer_resources.h"
#include "res/resource.h"

namespace {

// Pixels run row by row, width * 4 bytes a row, each pixel red, green, blue, alpha; Decode returns
// an empty one on any error.
struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel
};

// Big-endian read, the order PNG stores lengths, CRCs and sizes in; each char passes through
// uint8_t so bytes above 0x7F do not sign-extend. Bytes 00 00 00 0D give 13.
std::uint32_t Big32(const std::string& bytes, size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// Picks whichever of left a, up b and upper-left c is nearest a + b - c, ties going to a, then b:
// for 10, 20, 15, p is 15 and c wins.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes an 8-bit RGBA PNG; an empty image and a message when it is not one.
Rgba Decode(const std::string& png, std::string& error) {
  Rgba image;
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
    error = "no PNG signature";
    return {};
  }
  std::string compressed;
  bool ended = false;
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, hence the 12; nothing after
  // IEND is read.
  for (size_t at = 8; at + 12 <= png.size() && !ended;) {
    std::uint32_t length = Big32(png, at);
    if (at + 12 + length > png.size()) {
      error = "chunk runs past the end";
      return {};
    }
    std::string type = png.substr(at + 4, 4);
    const auto* body = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The CRC covers type and data but not the length field.
    if (crc32(0, body, 4 + length) != Big32(png, at + 8 + length)) {
      error = "bad CRC in " + type;
      return {};
    }
    std::string data = png.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = int(Big32(data, 0));
      image.height = int(Big32(data, 4));
      // Byte 8 is the bit depth and byte 9 the colour type; only 8 with 6 (RGBA) is decoded.
      if (data[8] != 8 || data[9] != 6) {
        error = "not 8-bit RGBA";
        return {};
      }
    } else if (type == "IDAT") {
      // Split IDAT data is joined in file order, since together it forms one zlib stream.
      compressed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || image.width <= 0 || image.height <= 0) {
    error = "no IEND or no IHDR";
    return {};
  }
  size_t stride = size_t(image.width) * 4;
  // Each scanline starts with a filter byte: 16 pixels wide needs 65 bytes a row, 1040 for 16
  // rows.
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf raw_size = raw.size();
  // uncompress checks the Adler-32 trailer; the size check also refuses a stream that decodes
  // short.
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) !=
          Z_OK ||
      raw_size != raw.size()) {
    error = "zlib stream does not decode to the image's size";
    return {};
  }
  image.pixels.resize(stride * image.height);
  for (int y = 0; y < image.height; ++y) {
    int filter = raw[y * (stride + 1)];
    for (size_t x = 0; x < stride; ++x) {
      int value = raw[y * (stride + 1) + 1 + x];
      // Neighbours are the same channel a pixel left, a row up and diagonally, 0 outside the
      // image, taken from bytes already reconstructed, which is why rows and columns go in order.
      int left = x >= 4 ? image.pixels[y * stride + x - 4] : 0;
      int up = y > 0 ? image.pixels[(y - 1) * stride + x] : 0;
      int corner = x >= 4 && y > 0 ? image.pixels[(y - 1) * stride + x - 4] : 0;
      int predicted = filter == 1 ? left : filter == 2 ? up : filter == 3 ? (left + up) / 2
                                                            : filter == 4 ? Paeth(left, up, corner) : 0;
      // Wraps modulo 256: 250 plus a prediction of 10 stores 4.
      image.pixels[y * stride + x] = std::uint8_t(value + predicted);
    }
  }
  return image;
}

TEST(IconPng, ShippedIconsShowIcon128) {
  const lvrd::IconResource* icon = res::InstallerResources().FindIcon(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  for (int size : {32, 16}) {
    std::string path = std::string(LVRD_BINARY_DIR) + "/media/icons/lvrd_install-" + std::to_string(size) + ".png";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    Rgba decoded = Decode(bytes.str(), error);
    ASSERT_TRUE(error.empty()) << path << ": " << error;
    const lvrd::IconImage& expected = icon->ImageFor(size);
    ASSERT_EQ(expected.width, size);
    ASSERT_EQ(decoded.width, size);
    ASSERT_EQ(decoded.height, size);
    int differing = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* pixel = &decoded.pixels[(size_t(y) * size + x) * 4];
        int index = expected.ColorIndex(x, y);
        // A negative index must be fully transparent whatever its colour; otherwise the palette
        // entry, red in bits 16 to 23, must match and be opaque.
        std::uint32_t rgb = index < 0 ? 0 : lvrd::kIconPalette[index];
        bool same = index < 0 ? pixel[3] == 0
                              : pixel[3] == 255 && pixel[0] == std::uint8_t(rgb >> 16) &&
                                    pixel[1] == std::uint8_t(rgb >> 8) && pixel[2] == std::uint8_t(rgb);
        differing += !same;
      }
    }
    EXPECT_EQ(differing, 0) << path;
  }
}

// The decoder above is the check: it must refuse what a viewer would.
TEST(IconPng, DecoderRefusesABrokenChecksum) {
  std::ifstream in(std::string(LVRD_BINARY_DIR) + "/media/icons/lvrd_install-16.png", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string png = bytes.str();
  ASSERT_GT(png.size(), 60u);
  std::string error;
  std::string broken_crc = png;
  // 8 signature bytes, 8 of IHDR length and type, then its 13 data bytes: flipping a bit here
  // breaks the first chunk's CRC.
  broken_crc[8 + 8 + 13] ^= 1;  // the IHDR chunk's CRC
  EXPECT_TRUE(Decode(broken_crc, error).pixels.empty());
  EXPECT_EQ(error, "bad CRC in IHDR");
}

}  // namespace
