/*
 * Holds the shared 16-colour palette and two icon lookups: one turns a pixel character into a
 * palette index ('C' gives 12), the other picks an image by width.
 */
#include "platform/window/resources.h"

namespace lvrd {
const std::uint32_t kIconPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

int IconImage::ColorIndex(int column, int row) const {
  if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 ||
      column >= static_cast<int>(rows[row].size()))
    return -1;
  char pixel = rows[row][column];
  if (pixel >= '0' && pixel <= '9') return pixel - '0';
  if (pixel >= 'A' && pixel <= 'F') return pixel - 'A' + 10;
  if (pixel >= 'a' && pixel <= 'f') return pixel - 'a' + 10;
  return -1;
}

const IconImage& IconResource::ImageFor(int size) const {
  for (const IconImage& image : images)
    if (image.width == size) return image;
  // When no width matches, the first image is used, so asking for 24 from this 32/16 icon gives
  // the 32 image.
  return images.front();
}


}  // namespace lvrd
