/*
 * Turns run-length bytes into the pixels of a 4- or 8-bit indexed bitmap and back. Decode reads
 * two-byte codes and moves a cursor of x and line over the bitmap, while Encode walks the rows in
 * the same bottom-up order and picks a run or an absolute stretch at each position. The two share
 * no state, only the code layout, so a change to the layout in one must be matched in the other.
 */
#include "RunLength.h"

namespace win::rle {

namespace {

// A count is stored in one byte, so longer runs and stretches are split.
constexpr int kMaxRun = 255;

} // namespace

// Pixels go straight into `out` as they are read, so a false result can leave it partly filled.
bool Decode(const std::uint8_t* data, std::size_t size, Dib& out) {
    const int bits = out.bitCount();
    if ((bits != 4 && bits != 8) || !data) {
        return false;
    }
    const int width = out.width();
    const int height = out.height();
    // x across, line counted from the bottom row.
    int x = 0;
    int line = 0;
    std::size_t at = 0;
    auto put = [&](int index) {
        if (x >= width || line >= height) {
            return false;
        }
        out.setIndex(x++, height - 1 - line, index);
        return true;
    };
    // A code needs both its bytes, so a single byte left at the end is ignored.
    while (at + 1 < size) {
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // With 4 bits the two halves of the byte alternate, high half first: count 3 with
                // value 0x12 gives 1, 2, 1.
                const int index = bits == 8 ? value : (i % 2 ? value & 0x0F : value >> 4);
                if (!put(index)) {
                    return false;
                }
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++line;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // move
            if (at + 1 >= size) {
                return false;
            }
            x += data[at];
            line += data[at + 1];
            at += 2;
            // Landing exactly on the right or top edge is allowed, since an end code may follow;
            // put refuses any pixel there.
            if (x > width || line > height) {
                return false;
            }
            break;
        }
        default: { // absolute stretch of `value` pixels
            const std::size_t bytes =
                bits == 8 ? static_cast<std::size_t>(value) : (static_cast<std::size_t>(value) + 1) / 2;
            if (at + bytes > size) {
                return false;
            }
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = data[at + (bits == 8 ? i : i / 2)];
                const int index = bits == 8 ? b : (i % 2 ? b & 0x0F : b >> 4);
                if (!put(index)) {
                    return false;
                }
            }
            // The check above leaves out the padding byte, so data that lacks it at the very end
            // still decodes. Five 4-bit pixels take 3 bytes and one of padding.
            at += bytes + (bytes % 2); // padded to a word
            break;
        }
        }
    }
    // Data that ends without its end-of-bitmap code still gives what it held.
    return true;
}

std::vector<std::uint8_t> Encode(const Dib& indexed) {
    const int bits = indexed.bitCount();
    std::vector<std::uint8_t> out;
    if (bits != 4 && bits != 8) {
        return out;
    }
    const int width = indexed.width();
    const int height = indexed.height();
    for (int line = 0; line < height; ++line) {
        const int y = height - 1 - line;
        // Pixels from x that one run code covers: equal pixels (8 bits) or a
        // repeated pair (4 bits).
        auto runAt = [&](int x) {
            const int first = indexed.index(x, y);
            const int second = bits == 4 && x + 1 < width ? indexed.index(x + 1, y) : first;
            int run = 1;
            // With 4 bits, odd offsets must match the second pixel and even ones the first: 1, 2,
            // 1, 2, 5 is a run of 4.
            while (x + run < width && run < kMaxRun &&
                   indexed.index(x + run, y) == (run % 2 ? second : first)) {
                ++run;
            }
            return run;
        };
        auto putRun = [&](int x, int run) {
            const int first = indexed.index(x, y);
            const int second = run > 1 ? indexed.index(x + 1, y) : first;
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(static_cast<std::uint8_t>(bits == 8 ? first : (first << 4) | (second & 0x0F)));
        };
        int x = 0;
        while (x < width) {
            const int run = runAt(x);
            // A stretch needs at least three pixels, because 0, 1 and 2 after a zero byte are the
            // end and move codes. A shorter run is therefore used only when it finishes the row.
            if (run >= 3 || x + run == width) {
                putRun(x, run);
                x += run;
                continue;
            }
            // An absolute stretch up to the next run of three or more.
            int length = 0;
            // The first three pixels are taken without looking for a run, to reach that minimum.
            while (x + length < width && length < kMaxRun && (length < 3 || runAt(x + length) < 3)) {
                ++length;
            }
            if (length < 3) {
                // Too short for an absolute stretch: a pair code (4 bits) or single pixels.
                if (bits == 4) {
                    putRun(x, length);
                } else {
                    for (int i = 0; i < length; ++i) {
                        putRun(x + i, 1);
                    }
                }
                x += length;
                continue;
            }
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(length));
            const std::size_t start = out.size();
            for (int i = 0; i < length; ++i) {
                const int v = indexed.index(x + i, y);
                if (bits == 8) {
                    out.push_back(static_cast<std::uint8_t>(v));
                } else if (i % 2 == 0) {
                    // The even pixel opens a byte in its high half and the next odd one fills the
                    // low half.
                    out.push_back(static_cast<std::uint8_t>(v << 4));
                } else {
                    out.back() = static_cast<std::uint8_t>(out.back() | v);
                }
            }
            if ((out.size() - start) % 2) {
                out.push_back(0);
            }
            x += length;
        }
        out.push_back(0);
        // The last row closes with end of bitmap in place of end of line.
        out.push_back(line + 1 == height ? 1 : 0);
    }
    // Without rows the loop writes nothing, so the end code is added here.
    if (height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

} // namespace win::rle
