/*
 * Draws a folder into an array of ARGB pixels and turns it into an icon. MakeFolderIcon lays three
 * boxes on a Canvas, copies the pixels into a 32-bit DIB section, derives a one-bit mask from
 * their alpha and hands both bitmaps to CreateIconIndirect. Later boxes paint over earlier ones,
 * so their order matters.
 */
#include "ui/win32/browse_glyph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zephrant::win32 {

namespace {

// The top byte is the alpha. It is FF in all three colours, while pixels that no box touches stay
// 0, and the mask is built on that difference.
constexpr std::uint32_t kOutline = 0xFF7A5A12;  // ARGB
constexpr std::uint32_t kBack = 0xFFE0B040;
constexpr std::uint32_t kFront = 0xFFF8D870;

class Canvas {
  public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size, 0) {}

    // Fills the rectangle [left, right) x [top, bottom) given in 1/16 of the
    // size, with an outline of one pixel.
    void Box(int left, int top, int right, int bottom, std::uint32_t fill) {
        const int x0 = Pixel(left), y0 = Pixel(top);
        // Each box keeps at least one pixel each way. At size 24 the tab's left and right, 1 and
        // 7, become 1 * 24 / 16 = 1 and 7 * 24 / 16 = 10.
        const int x1 = std::max(Pixel(right), x0 + 1), y1 = std::max(Pixel(bottom), y0 + 1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // A box only one or two pixels thick is all outline and shows no fill.
                const bool edge = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
                Set(x, y, edge ? kOutline : fill);
            }
        }
    }

    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

  private:
    int Pixel(int sixteenths) const { return std::clamp(sixteenths * size_ / 16, 0, size_); }
    void Set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < size_ && y < size_) {
            pixels_[static_cast<std::size_t>(y) * size_ + x] = colour;
        }
    }

    int size_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace

UniqueIcon MakeFolderIcon(int size) {
    // Requests below 8 still give an 8 x 8 icon.
    size = std::max(size, 8);
    Canvas canvas(size);
    canvas.Box(1, 3, 7, 6, kBack);     // the tab
    canvas.Box(1, 5, 15, 14, kBack);   // the back of the folder
    canvas.Box(3, 8, 15, 14, kFront);  // the opened front

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;  // top-down rows
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    UniqueBitmap colour(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!colour || bits == nullptr) {
        return nullptr;
    }
    // One copy is enough because the rows run top-down in both and 32-bit rows need no padding.
    std::copy(canvas.Pixels().begin(), canvas.Pixels().end(), static_cast<std::uint32_t*>(bits));
    // The mask marks the transparent pixels for the paths that ignore alpha;
    // its rows are padded to 16 bits.
    const int stride = (size + 15) / 16 * 2;
    // At size 20 the stride is 35 / 16 * 2 = 4 bytes. The leftmost pixel is the highest bit, so x
    // = 10 sets 0x20 in byte 1 of its row.
    std::vector<BYTE> maskBits(static_cast<std::size_t>(stride) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((canvas.Pixels()[static_cast<std::size_t>(y) * size + x] >> 24) == 0) {
                maskBits[static_cast<std::size_t>(y) * stride + x / 8] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    UniqueBitmap mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    // The icon gets its own copies of the bitmaps, so both can be freed on return.
    return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace zephrant::win32
