// Writes icon 128 as PNG files for the desktop: write_icon_png DIR
// produces DIR/lvrd_install-32.png and DIR/lvrd_install-16.png. The images
// are small, so the PNG data is stored uncompressed (deflate "stored" blocks)
// and no image library is needed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/resources.h"
#include "res/installer_resources.h"
#include "res/resource.h"

namespace {

// Standard CRC-32 with the reflected polynomial, as PNG chunks need. Inverting on entry and exit
// lets a previous result be passed back as crc to continue over more data.
std::uint32_t Crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts only the data, while the CRC covers the four type bytes plus the data, hence
// the separate body buffer.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, Crc32(body.data(), body.size()));
}

std::vector<std::uint8_t> Png(const lvrd::IconImage& image) {
  // RGBA scanlines, each with filter byte 0.
  std::vector<std::uint8_t> raw;
  for (int row = 0; row < image.height; ++row) {
    raw.push_back(0);
    for (int column = 0; column < image.width; ++column) {
      int index = image.ColorIndex(column, row);
      if (index < 0) {
        raw.insert(raw.end(), {0, 0, 0, 0});
        continue;
      }
      std::uint32_t rgb = lvrd::kIconPalette[index];
      raw.insert(raw.end(), {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255});
    }
  }
  // zlib stream of stored blocks.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  // The at == 0 test makes an empty image still emit one final stored block. A 32 by 32 icon gives
  // 32 × (1 + 32 × 4) = 4128 raw bytes, which is one block with LEN 0x1020 and NLEN its one's
  // complement.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t length = std::min<size_t>(raw.size() - at, 65535);
    bool last = at + length == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.insert(zlib.end(), {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(~length),
                             std::uint8_t(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
    at += length;
    if (last) break;
  }
  // Adler-32 of the uncompressed bytes, both sums modulo 65521, written big-endian with b in the
  // high half as the zlib trailer requires.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(zlib, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, image.width);
  Put32(header, image.height);
  // Bit depth 8 and colour type 6, followed by the compression, filter and interlace methods, all
  // 0.
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 on a usage error and 1 on a missing icon or any file error.
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icon_png DIR\n");
    return 2;
  }
  const lvrd::IconResource* icon = res::InstallerResources().FindIcon(IDR_MAINFRAME);
  if (!icon) return 1;
  for (const lvrd::IconImage& image : icon->images) {
    std::string path = std::string(argv[1]) + "/lvrd_install-" + std::to_string(image.width) + ".png";
    std::vector<std::uint8_t> png = Png(image);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(png.data(), 1, png.size(), file) != png.size() || std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
