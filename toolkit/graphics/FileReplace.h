#pragma once
// Replacing a file's contents so that a failed write never destroys what was
// there, nor what it is: the bytes go to a temporary file beside the target
// (through a symlink, beside the link's target) that gets the old file's
// mode, owner and group, is flushed to the disk and then renamed into place.
// Also the wording of file errors that saving and loading share.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

// Writes the concatenation of `parts` as the new contents of `fileName`.
// Follows symlinks and keeps them; refuses a folder, FIFO, device or socket
// and a file the user may not write; a file size limit is an error, not a
// killed process; refuses a file that a window records to (FileLock.h).
// Raises EFileError "Cannot save "<file>": <reason>" and leaves an existing
// file as it was on any failure. Each save owns its temporary file (it
// holds a lock on it until the file is in place); a temporary file that a
// killed save left beside the target is removed by the next save of it,
// one that a running save owns never is.
void ReplaceFileContents(const std::string& fileName,
                         std::initializer_list<std::span<const uint8_t>> parts);

// The same for a file that is to be recorded to: the new file stays open
// (read-write, at its end) under an exclusive lock held until the
// descriptor that it returns is closed. Refuses a file another window
// records to, with "Cannot save "<file>": another window records ...".
int ReplaceFileContentsAndLock(const std::string& fileName,
                               std::initializer_list<std::span<const uint8_t>> parts);

// Writes every byte of `parts` at the descriptor's offset, retrying short
// writes. Returns 0, or the errno of the write that failed (EFBIG past the
// file size limit, which does not kill the program with SIGXFSZ).
int WriteWithoutSizeSignal(int fd, std::initializer_list<std::span<const uint8_t>> parts);

// The temporary files of a save of `fileName` are named
// ".<name>.corvex-save-XXXXXX" in the target's folder.
inline constexpr const char* kSaveTempMark = ".corvex-save-";

// The reason of a failed file operation, in words: "permission denied",
// "the file does not exist", a link loop, a full disk, the file size limit.
std::string FileErrorReason(int err);

// What a file-system entry that is not a regular file is: "a folder",
// "a FIFO (named pipe)", "a device", "a socket". `mode` is st_mode.
std::string FileKind(unsigned mode);
