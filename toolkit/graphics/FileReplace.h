#pragma once
// Replacing a file's contents so that a failed write never destroys what was
// there: the bytes go to a temporary file beside the target, which is then
// renamed into place.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

// Writes the concatenation of `parts` as the new contents of `fileName`.
// Raises EFileError "Cannot save "<file>": <reason>" and leaves an existing
// file as it was on any failure.
void ReplaceFileContents(const std::string& fileName,
                         std::initializer_list<std::span<const uint8_t>> parts);
