// Build tool: turns the text pixel map of the program icon into a 32x32, 16-colour
// .ico with a transparency mask. Usage: make_icon icon.txt tapewright.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 32;

// The standard 16-colour palette, as red, green, blue.
const uint8_t PALETTE[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The palette index of a map character, or -1 for a transparent pixel or a bad one.
int pixelIndex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon icon.txt out.ico\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.size() != SIZE) {
            std::fprintf(stderr, "make_icon: a row of %zu pixels, not %d\n", line.size(), SIZE);
            return 1;
        }
        rows.push_back(line);
    }
    if (rows.size() != SIZE) {
        std::fprintf(stderr, "make_icon: %zu rows, not %d\n", rows.size(), SIZE);
        return 1;
    }

    const uint32_t colourBytes = SIZE * SIZE / 2;
    const uint32_t maskBytes = SIZE * SIZE / 8;
    const uint32_t imageBytes = 40 + 16 * 4 + colourBytes + maskBytes;
    std::vector<uint8_t> out;
    // Icon directory with one entry.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.push_back(SIZE);
    out.push_back(SIZE);
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);
    put16(out, 4);
    put32(out, imageBytes);
    put32(out, 22);
    // Bitmap header; the height counts the colour image and the mask.
    put32(out, 40);
    put32(out, SIZE);
    put32(out, SIZE * 2);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, colourBytes + maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (const auto& rgb : PALETTE) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    // Both bitmaps run bottom row first; transparent pixels are black under a set mask bit.
    for (int y = SIZE - 1; y >= 0; --y) {
        for (int x = 0; x < SIZE; x += 2) {
            int left = pixelIndex(rows[y][x]);
            int right = pixelIndex(rows[y][x + 1]);
            out.push_back(static_cast<uint8_t>(((left < 0 ? 0 : left) << 4) | (right < 0 ? 0 : right)));
        }
    }
    for (int y = SIZE - 1; y >= 0; --y) {
        for (int x = 0; x < SIZE; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (pixelIndex(rows[y][x + b]) < 0) bits |= static_cast<uint8_t>(0x80 >> b);
            out.push_back(bits);
        }
    }

    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
