#pragma once
// Saving a bitmap as a picture file whose kind follows its name: a name that
// ends in ".png" (any case) gets a PNG file, every other name the 32-bit
// Windows bitmap file of TBitmap::SaveToFile.
#include <string>

class TBitmap;

namespace imageio {

// True when `fileName` ends in ".png", in any case.
bool NamesPng(const std::string& fileName);

// Writes `bitmap` to `fileName` as PNG or BMP (see above), replacing an
// existing file only when the whole new file has been written. Raises
// EFileError naming the file.
void SavePictureFile(const TBitmap& bitmap, const std::string& fileName);

}  // namespace imageio
