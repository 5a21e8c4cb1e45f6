#pragma once
// A read-only device over the parts of a file that a decoder is given (a
// DecoderView): Qt's readers read the picture from it in pieces, so the file
// is never held in memory, and what the view leaves out (trailing bytes,
// comments, metadata) is never read.
#include <QIODevice>

#include "toolkit/imageio/FileBytes.h"

namespace imageio {

class ViewDevice : public QIODevice {
 public:
  ViewDevice(InputFile& file, DecoderView view);

  bool isSequential() const override { return false; }
  qint64 size() const override { return FSize; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  InputFile& FFile;
  DecoderView FView;
  qint64 FSize = 0;
};

}  // namespace imageio
