#pragma once
// TBitmap: the toolkit's bitmap. It owns its pixels: 32 bits per pixel
// ($00RRGGBB, top byte zero), Width pixels per row with nothing between rows,
// rows stored bottom-up (row 0, the top row on screen, at the highest
// address).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;

enum class TPixelFormat { pfDevice, pf24bit, pf32bit };

class TBitmap {
 public:
  TBitmap();
  TBitmap(int32_t width, int32_t height);
  virtual ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Resizing keeps the pixels of the overlapping top-left area; new pixels
  // are black ($00000000). Negative values count as 0. A size whose store
  // would exceed MaxPixels raises EOutOfResources and changes nothing.
  virtual void SetWidth(int32_t value);
  virtual void SetHeight(int32_t value);
  void SetSize(int32_t width, int32_t height);

  // The store is always 32 bits per pixel; the format is recorded only.
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }

  // Address of the first pixel of row `row` (0 = top). ERangeError outside
  // 0..Height-1.
  uint32_t* ScanLine(int32_t row);
  const uint32_t* ScanLine(int32_t row) const;

  TCanvas& Canvas() { return *FCanvas; }

  // Writes a 32-bit Windows bitmap file (BITMAPFILEHEADER, BITMAPINFOHEADER,
  // BI_RGB, bottom-up) through a temporary file in the same folder that is
  // then renamed, so a failed save leaves an existing file intact. Raises
  // EFileError naming the file.
  void SaveToFile(const std::string& fileName) const;
  // Reads any image file that the toolkit's image readers know (defined in
  // toolkit/imageio). On failure raises EFileError or EInvalidGraphic naming
  // the file, and keeps the old size and pixels.
  void LoadFromFile(const std::string& fileName);

  // Largest store a bitmap holds: 2^28 pixels (1 GiB).
  static constexpr int64_t MaxPixels = int64_t(1) << 28;

 protected:
  // Replaces size and pixels at once: `pixels` holds width*height words in
  // the bottom-up order. Used by loaders.
  void AssignStore(int32_t width, int32_t height, std::vector<uint32_t> pixels);
  friend void AssignBitmapStore(TBitmap&, int32_t, int32_t, std::vector<uint32_t>);

 private:
  void Resize(int32_t width, int32_t height);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
  std::vector<uint32_t> FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};

// Replaces the bitmap's size and pixels (bottom-up order, width*height words,
// top bytes zero) without going through the virtual setters; callers that
// derive from TBitmap refresh their own caches afterwards.
void AssignBitmapStore(TBitmap& bitmap, int32_t width, int32_t height, std::vector<uint32_t> pixels);
