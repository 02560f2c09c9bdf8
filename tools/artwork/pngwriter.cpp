/*
 * Turns planes into a picture and encodes it as a PNG through libpng. fromBilevel checks the
 * values and fromPlanes the number and sizes of its planes, while writePng relies on samples
 * holding width x height x channels entries. Encoding starts in memory: the rows are packed into
 * one buffer, a table of pointers is laid over it, and libpng writes them all in one call. Wrong
 * planes raise logic_error, output trouble runtime_error.
 */
#include "pngwriter.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace artwork
{
Picture Picture::fromBilevel (const Plane& plane)
{
    // writePng sets a bit for any sample that is not 0, so a grey let through here would silently
    // turn white.
    for (auto v : plane.values)
        if (v != 0 && v != 255)
            throw std::logic_error ("a bilevel picture with a grey pixel");
    return { Format::bilevel, plane.width, plane.height, plane.values };
}

Picture Picture::fromPlanes (const std::vector<const Plane*>& planes)
{
    const auto channels = planes.size();
    if (channels != 3 && channels != 4)
        throw std::logic_error ("a colour picture needs three or four planes");
    // The first plane sets the size that the loop below holds the others to.
    const int w = planes[0]->width, h = planes[0]->height;
    Picture picture { channels == 4 ? Format::rgba : Format::rgb, w, h, {} };
    picture.samples.resize (static_cast<size_t> (w * h) * channels);
    for (size_t c = 0; c < channels; ++c)
    {
        if (planes[c]->width != w || planes[c]->height != h)
            throw std::logic_error ("colour planes of different sizes");
        // Value i of plane c lands at i * channels + c: with three planes, pixel 2 of the second
        // plane goes to sample 7.
        for (size_t i = 0; i < planes[c]->values.size(); ++i)
            picture.samples[i * channels + c] = planes[c]->values[i];
    }
    return picture;
}

void writePng (const std::string& path, const Picture& picture)
{
    // The pointer closes the file on every way out, exceptions included.
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), &std::fclose);
    if (file == nullptr)
        throw std::runtime_error ("cannot write " + path);

    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // With no png there is no info either, so the one test below covers both failures.
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        throw std::runtime_error ("libpng could not start");
    }

    // Rows for libpng: the bilevel picture packed eight pixels a byte, most significant bit first.
    const bool bilevel = picture.format == Picture::Format::bilevel;
    const size_t channels = bilevel ? 1 : picture.format == Picture::Format::rgb ? 3 : 4;
    // Bilevel rows round up to whole bytes: 494 pixels take (494 + 7) / 8 = 62 bytes, the last two
    // bits staying 0.
    const size_t rowBytes = bilevel ? static_cast<size_t> (picture.width + 7) / 8 : picture.width * channels;
    std::vector<std::uint8_t> packed (rowBytes * static_cast<size_t> (picture.height), 0);
    for (int y = 0; y < picture.height; ++y)
    {
        auto* row = packed.data() + rowBytes * static_cast<size_t> (y);
        const auto* source = picture.samples.data() + static_cast<size_t> (y * picture.width) * channels;
        if (bilevel)
        {
            // Pixel 10 sets bit 0x80 >> 2 = 0x20 of byte 1.
            for (int x = 0; x < picture.width; ++x)
                if (source[x] != 0)
                    row[x / 8] = static_cast<std::uint8_t> (row[x / 8] | (0x80 >> (x % 8)));
        }
        else
        {
            std::copy (source, source + rowBytes, row);
        }
    }
    // These point into packed, which must neither be resized nor go away before png_write_png
    // returns.
    std::vector<png_bytep> rows (static_cast<size_t> (picture.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = packed.data() + rowBytes * y;

    // An error inside libpng jumps back here with a non-zero result. Objects with destructors
    // belong above this line, because a jump past a destructor is undefined behaviour.
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        throw std::runtime_error ("libpng failed writing " + path);
    }

    png_init_io (png, file.get());
    const int colourType = bilevel ? PNG_COLOR_TYPE_GRAY
                                   : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR (png, info, static_cast<png_uint_32> (picture.width), static_cast<png_uint_32> (picture.height),
                  bilevel ? 1 : 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    // Every encoder choice pinned: the same picture gives the same file, whatever libpng's defaults become.
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level (png, Z_BEST_COMPRESSION);
    png_set_compression_mem_level (png, 8);
    png_set_compression_strategy (png, Z_DEFAULT_STRATEGY);
    png_set_compression_window_bits (png, 15);
    png_set_rows (png, info, rows.data());
    png_write_png (png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct (&png, &info);

    // The deleter drops fclose's result, so buffered data is pushed out here, where a full disk
    // can still be reported.
    if (std::fflush (file.get()) != 0 || std::ferror (file.get()))
        throw std::runtime_error ("cannot write " + path);
}
} // namespace artwork
