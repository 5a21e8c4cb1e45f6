// The text an error report shows.
#include "toolkit/graphics/Exceptions.h"

// Edits a copy of the message, touching only its two ends.
std::string ReportText(std::string_view message) {
  // Must come first: front() and back() need a non-empty string.
  if (message.empty()) return "Unknown error.";
  std::string text(message);
  if (text.front() >= 'a' && text.front() <= 'z') text.front() = char(text.front() - 'a' + 'A');
  const char last = text.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}
