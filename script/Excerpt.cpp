// How an error shows the script line at fault.
#include <algorithm>

#include "script/Script.h"

namespace script {

std::string ShowScriptLine(std::string_view line, int column) {
  std::string shown(line.substr(0, 160));
  for (char& c : shown) c = (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  std::string out = "  " + shown + "\n";
  if (column >= 1 && column <= int(shown.size()) + 1)
    out += "  " + std::string(size_t(column - 1), ' ') + "^\n";
  return out;
}

}  // namespace script
