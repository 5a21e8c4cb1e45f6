#!/usr/bin/env python3
"""Writes the hand-made seeds of the imageio fuzzer into fuzz/corpus/imageio/.

Small pictures of every BMP variant that the loader takes (1, 4, 8, 16, 24
and 32 bits, RLE4, RLE8, bit fields, top-down rows, the old core header),
PNG and GIF, and files that must be refused (cut short, sizes at and over
the limits). The JPEG seed was written by ImageMagick (`convert -size 5x3
gradient:red-blue q.jpg`) and is kept as it is. Run again after a change;
the fuzzer's own finds live beside these files.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "imageio")

W, H = 5, 3  # odd width: rows need padding at 1, 4, 8, 16 and 24 bits


def bmp(bits, pixels, palette=b"", compression=0, height=H, width=W, masks=b"", header=40):
    """A BITMAPFILEHEADER + info header (40 bytes, or a V4 header of 108) file."""
    info_size = header
    if header == 40:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels),
                           2835, 2835, len(palette) // 4, 0)
    elif header == 64:  # OS/2: the fields of the 40-byte header, then 24 more bytes
        info = struct.pack("<IiiHHIIiiII", 64, width, height, 1, bits, compression, len(pixels),
                           2835, 2835, len(palette) // 4, 0) + b"\0" * 24
    else:  # V4: masks inside the header
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(pixels),
                           2835, 2835, len(palette) // 4, 0)
        info += masks.ljust(16, b"\0") + b"BGRs" + b"\0" * 36 + b"\0" * 12
        masks = b""
    offset = 14 + info_size + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + masks + palette + pixels


def rows(row_bytes):
    """Pads each row to 4 bytes."""
    return b"".join(r + b"\0" * (-len(r) % 4) for r in row_bytes)


def grey_palette(n):
    return b"".join(bytes([i * 255 // max(n - 1, 1)] * 3 + [0]) for i in range(n))


def pack_bits(values, bits):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def png(width, height, colour_type, bit_depth, raw_rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    data = zlib.compress(b"".join(b"\0" + r for r in raw_rows))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def progressive_jpeg(side, scans):
    """A grey progressive JPEG: tables, a DC scan and `scans` empty AC scans."""
    out = b"\xff\xd8" + b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    out += b"\xff\xc2" + struct.pack(">HBHHB", 11, 8, side, side, 1) + b"\x01\x11\x00"
    out += b"\xff\xc4" + struct.pack(">H", 20) + b"\x00\x01" + b"\x00" * 15 + b"\x00"
    out += b"\xff\xc4" + struct.pack(">H", 20) + b"\x10\x01" + b"\x00" * 15 + b"\xe0"
    out += b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x00\x00\x00" + b"\x00"
    for _ in range(scans):
        out += b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x01\x3f\x00" + b"\x00"
    return out + b"\xff\xd9"


def main():
    seeds = {}
    index = [[(x + y * W) % 16 for x in range(W)] for y in range(H)]
    seeds["bmp-1bit.bmp"] = bmp(1, rows(pack_bits([v & 1 for v in r], 1) for r in index),
                                palette=b"\0\0\0\0\xff\xff\xff\0")
    seeds["bmp-4bit.bmp"] = bmp(4, rows(pack_bits(r, 4) for r in index), palette=grey_palette(16))
    seeds["bmp-8bit.bmp"] = bmp(8, rows(bytes(v * 16 for v in r) for r in index), palette=grey_palette(256))
    seeds["bmp-16bit-555.bmp"] = bmp(16, rows(b"".join(struct.pack("<H", v * 0x0421) for v in r) for r in index))
    seeds["bmp-16bit-565-bitfields.bmp"] = bmp(
        16, rows(b"".join(struct.pack("<H", v * 0x0841) for v in r) for r in index), compression=3,
        masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    seeds["bmp-24bit.bmp"] = bmp(24, rows(b"".join(bytes([v * 16, 255 - v * 16, v * 8]) for v in r) for r in index))
    seeds["bmp-32bit.bmp"] = bmp(32, b"".join(struct.pack("<I", 0x00102030 * v & 0xFFFFFF) for r in index for v in r))
    seeds["bmp-32bit-alpha-v4.bmp"] = bmp(
        32, b"".join(struct.pack("<I", 0x80102030 * v & 0xFFFFFFFF) for r in index for v in r), compression=3,
        header=108, masks=struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
    seeds["bmp-top-down.bmp"] = bmp(24, rows(b"".join(bytes([v * 16, 0, 255]) for v in r) for r in index), height=-H)
    # RLE8: a run, literal pixels, a delta, end of line, end of bitmap.
    rle8 = b"\x03\x07\x00\x02\x01\x02" + b"\x00\x00" + b"\x05\x09" + b"\x00\x00" + b"\x00\x02\x01\x00\x02\x04" + b"\x00\x01"
    seeds["bmp-rle8.bmp"] = bmp(8, rle8, palette=grey_palette(256), compression=1)
    rle4 = b"\x05\x12\x00\x00\x00\x04\x34\x56\x00\x00\x03\x77\x00\x01"
    seeds["bmp-rle4.bmp"] = bmp(4, rle4, palette=grey_palette(16), compression=2)
    # The old core header: 12 bytes, 3-byte palette entries.
    core = struct.pack("<IHHHH", 12, W, H, 1, 8)
    palette = b"".join(bytes([i, i, i]) for i in range(256))
    pixels = rows(bytes(v * 16 for v in r) for r in index)
    seeds["bmp-core-header.bmp"] = (b"BM" + struct.pack("<IHHI", 26 + len(palette) + len(pixels), 0, 0,
                                                         26 + len(palette)) + core + palette + pixels)
    # Files to refuse.
    full = seeds["bmp-24bit.bmp"]
    seeds["bad-bmp-cut-short.bmp"] = full[: len(full) - 7]
    seeds["bad-bmp-header-only.bmp"] = full[:30]
    seeds["bad-bmp-zero-width.bmp"] = bmp(24, b"", width=0)
    seeds["bad-bmp-32768-wide.bmp"] = bmp(32, b"\0" * 64, width=32768, height=1)
    seeds["bad-bmp-huge-no-data.bmp"] = bmp(32, b"\0" * 64, width=32767, height=32767)
    seeds["bmp-32767-wide.bmp"] = bmp(1, rows([b"\x55" * 4096]), palette=b"\0\0\0\0\xff\xff\xff\0", height=1,
                                      width=32767)
    seeds["bad-bmp-rle8-runs-past-the-end.bmp"] = bmp(8, b"\xff\x07" * 8 + b"\x00\x01", palette=grey_palette(256),
                                                      compression=1)
    seeds["bad-empty.bmp"] = b""
    seeds["bad-text.bmp"] = b"not a picture\n"

    rgb_rows = [b"".join(bytes([v * 16, 128, 255 - v * 16]) for v in r) for r in index]
    seeds["png-rgb.png"] = png(W, H, 2, 8, rgb_rows)
    seeds["png-rgba.png"] = png(W, H, 6, 8, [b"".join(bytes([v * 16, 128, 255 - v * 16, v * 16]) for v in r)
                                             for r in index])
    plte = bytes(range(0, 144, 3))
    seeds["png-palette.png"] = png(W, H, 3, 4, [pack_bits(r, 4) for r in index],
                                   extra=struct.pack(">I", len(plte)) + b"PLTE" + plte +
                                   struct.pack(">I", zlib.crc32(b"PLTE" + plte)))
    seeds["png-grey16.png"] = png(W, H, 0, 16, [b"".join(struct.pack(">H", v * 4000) for v in r) for r in index])
    seeds["bad-png-cut-short.png"] = seeds["png-rgb.png"][:-20]

    # GIF89a, 2 x 2, two colours, one frame.
    seeds["gif-2x2.gif"] = (b"GIF89a\x02\x00\x02\x00\x80\x00\x00" + b"\xff\x00\x00\x00\x00\xff" +
                            b"\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00" + b"\x02\x03\x84\x1d\x05\x00" + b"\x3b")

    # Work that the picture's size does not call for.
    seeds["jpeg-progressive-10-scans.jpg"] = progressive_jpeg(64, 10)
    seeds["bad-jpeg-progressive-65-scans.jpg"] = progressive_jpeg(64, 65)
    seeds["bad-png-stream-inflates-past-its-rows.png"] = png(W, H, 2, 8, rgb_rows + [b"\0" * 15] * 8000)
    # Run-length data that leaves pixels out, and the OS/2 header of 64 bytes.
    seeds["bad-bmp-rle8-ends-early.bmp"] = bmp(8, b"\x05\x01\x00\x01", palette=grey_palette(256), compression=1)
    seeds["bmp-os2-header.bmp"] = bmp(24, rows(rgb_rows), header=64)
    seeds["bad-bmp-os2-header-cut-short.bmp"] = seeds["bmp-os2-header.bmp"][:-9]

    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
