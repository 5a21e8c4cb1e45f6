/*
 * Stores lines end to end in one deque, with the offset of every 64th line as an index. Reading
 * jumps to the nearest offset and scans for line ends from there. Appending and truncating must
 * keep text, offsets and count in agreement.
 */
#include "app/ScriptLines.h"

#include <algorithm>

namespace {
constexpr size_t kEvery = 64;  // lines between two kept starts
}

size_t TScriptLines::Start(size_t i) const {
  if (i == FCount) return FText.size();
  auto at = FText.begin() + std::ptrdiff_t(FStarts[i / kEvery]);
  for (size_t k = 0; k < i % kEvery; ++k) at = std::find(at, FText.end(), '\n') + 1;
  return size_t(at - FText.begin());
}

std::string TScriptLines::operator[](size_t i) const {
  const auto first = FText.begin() + std::ptrdiff_t(Start(i));
  return std::string(first, std::find(first, FText.end(), '\n'));
}

void TScriptLines::push_back(std::string_view line) {
  if (FCount % kEvery == 0) FStarts.push_back(FText.size());
  FText.insert(FText.end(), line.begin(), line.end());
  FText.push_back('\n');
  ++FCount;
}

std::vector<std::string> TScriptLines::TakeLast(size_t n) {
  // Needs n <= FCount, as the subtraction is unsigned.
  const size_t first = FCount - n;
  std::vector<std::string> lines;
  for (size_t i = first; i < FCount; ++i) lines.push_back((*this)[i]);
  Truncate(first);
  return lines;
}

void TScriptLines::Truncate(size_t count) {
  if (count >= FCount) return;
  FText.erase(FText.begin() + std::ptrdiff_t(Start(count)), FText.end());
  FCount = count;
  // Rounds up: 65 lines keep two starts, 64 keep one.
  FStarts.resize((FCount + kEvery - 1) / kEvery);
}

void TScriptLines::AppendFrom(size_t first, std::string& out) const {
  out.append(FText.begin() + std::ptrdiff_t(Start(first)), FText.end());
}

void TScriptLines::clear() {
  FText.clear();
  FText.shrink_to_fit();
  FStarts.clear();
  FCount = 0;
}
