#include "toolkit/imageio/ViewDevice.h"

#include <algorithm>
#include <cstring>

#include "toolkit/graphics/Exceptions.h"

namespace imageio {

ViewDevice::ViewDevice(InputFile& file, DecoderView view) : FFile(file), FView(std::move(view)) {
  for (const FileRange& r : FView.ranges) FSize += qint64(r.size);
  FSize += qint64(FView.tail.size());
  open(QIODevice::ReadOnly);
}

qint64 ViewDevice::readData(char* data, qint64 maxSize) {
  // pos() is where this read starts; the ranges are few, so they are
  // walked from the first.
  qint64 at = pos(), done = 0;
  for (const FileRange& r : FView.ranges) {
    if (done == maxSize) break;
    if (at >= qint64(r.size)) {
      at -= qint64(r.size);
      continue;
    }
    const qint64 n = std::min(maxSize - done, qint64(r.size) - at);
    try {
      FFile.ReadAll(data + done, size_t(n), int64_t(r.offset) + at);
    } catch (const EFileError&) {
      // A read error or a file cut meanwhile: the reader sees the data end.
      setErrorString(QStringLiteral("the file cannot be read"));
      return done ? done : -1;
    }
    done += n;
    at = 0;
  }
  if (done < maxSize && at < qint64(FView.tail.size())) {
    const qint64 n = std::min(maxSize - done, qint64(FView.tail.size()) - at);
    std::memcpy(data + done, FView.tail.data() + at, size_t(n));
    done += n;
  }
  return done;
}

}  // namespace imageio
