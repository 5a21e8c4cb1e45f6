#pragma once
// Advisory locks (flock) on the file a name stands for. A window that
// records its script holds an exclusive lock on the record file as long as
// it records; a save holds a shared one on the file it replaces while it
// replaces it. So a second recorder, and a save, refuse a file that a
// window records, and a recorder does not start on a file a save is
// replacing.
#include <string>

// Opens the file `path` names (following symlinks) and locks it with
// `how` (LOCK_SH or LOCK_EX), without waiting. The lock is sure to be on
// the file the name still stands for: a file put in its place meanwhile is
// opened and locked again. With `create`, a missing file is made (empty).
// Returns the descriptor, which holds the lock until it is closed, or -1
// with errno: EWOULDBLOCK when another holds a lock that conflicts.
int LockNamedFile(const std::string& path, int how, bool create);
