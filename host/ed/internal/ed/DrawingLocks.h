// The lock of a drawing file that a document has open for writing, seen by
// every program of the root: another program opens the drawing read-only and
// writes nothing onto its file. The lock is an advisory lock of the system
// (flock) on a lock file in the root's ipc folder, taken by this process, so
// it goes when the document closes or the process ends, however it ends: a
// lock file left behind by a killed program locks nothing.
#pragma once

#include <string>

class AcApDocument;

namespace ed {

// Takes the lock of `path` for the document. False, with the holder in words
// ("cvhost, process 1234"), when another program holds it; true when this
// process holds it now (also for another of its documents), or when the lock
// cannot be kept at all (no lock folder: nothing else could lock it either).
bool takeDrawingLock(const AcApDocument* doc, const std::wstring& path, std::wstring& holder);
// Lets go of the document's lock (the lock goes with the last document of
// this process holding it).
void releaseDrawingLock(const AcApDocument* doc);
// The program other than this one that holds the lock of `path`, in words;
// "" when none does.
std::wstring drawingLockHolder(const std::wstring& path);

} // namespace ed
