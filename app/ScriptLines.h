#pragma once
// The lines of the session's script, kept as one text with every line
// ended by "\n", and where every 64th line starts: a few bytes a line
// beyond its text, however many lines there are (a replayed script has
// millions). The text grows in small blocks, never copied whole, so that
// it never needs twice its size.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class TScriptLines {
 public:
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  // Line `i`, without its "\n".
  std::string operator[](size_t i) const;
  std::string back() const { return (*this)[FCount - 1]; }
  void push_back(std::string_view line);
  // Takes out the last `n` lines, and gives them back in order.
  std::vector<std::string> TakeLast(size_t n);
  // Keeps the first `count` lines only.
  void Truncate(size_t count);
  // Appends the text of the lines from `first` on, each ended by "\n".
  void AppendFrom(size_t first, std::string& out) const;
  // The bytes of the whole text.
  size_t Bytes() const { return FText.size(); }
  void clear();

 private:
  size_t Start(size_t i) const;  // where line i begins; Bytes() for i == size()
  std::deque<char> FText;
  std::vector<size_t> FStarts;  // of lines 0, 64, 128, ...
  size_t FCount = 0;
};
