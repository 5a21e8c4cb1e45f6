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
  // BI_RGB, bottom-up) through ReplaceFileContents: through a symlink to its
  // target, keeping the replaced file's mode, owner and group, and leaving an
  // existing file intact on any failure. Raises EFileError naming the file.
  void SaveToFile(const std::string& fileName) const;
  // Reads a picture file through the installed picture reader (the image
  // library, Corvex::imageio, installs one when it is linked). On failure
  // raises EFileError, EInvalidGraphic or EOutOfResources naming the file,
  // and keeps the old size and pixels; without a reader, EFileError.
  void LoadFromFile(const std::string& fileName);

  // A picture as a reader gives it: Width x Height words, bottom-up, top
  // bytes zero, within MaxSide and MaxPixels.
  struct TPictureStore {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
  };
  // Reads the file, or raises an Exception naming it.
  using TPictureReader = TPictureStore (*)(const std::string& fileName);
  static void SetPictureReader(TPictureReader reader);
  static TPictureReader PictureReader();

  // The limits of a bitmap: at most MaxPixels pixels in all (a store of
  // 256 MiB) for every size; a loaded picture, like a drawing surface, has at
  // most MaxSide pixels on each side (the surface's 16-bit coordinates).
  static constexpr int32_t MaxSide = 32767;
  static constexpr int64_t MaxPixels = int64_t(1) << 26;

 protected:
  // Replaces size and pixels at once: `pixels` holds width*height words in
  // the bottom-up order.
  void AssignStore(int32_t width, int32_t height, std::vector<uint32_t> pixels);

 private:
  void Resize(int32_t width, int32_t height);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
  std::vector<uint32_t> FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};
