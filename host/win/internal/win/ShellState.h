// The stand-in's side of the shell: requests it records or hands to a
// registered handler, special folder texts, its shell link files, data blocks
// and drop targets of drag and drop (see WinShell.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/WinShell.h"

namespace win {

struct ShellRequest {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show = 0;
};
using ShellHandler = std::function<bool(const ShellRequest&)>;
// Extension with the dot (".pdf"), any case.
void RegisterShellHandler(const std::wstring& extension, ShellHandler handler);
const std::vector<ShellRequest>& ShellRequests();
void RecordShellRequest(const ShellRequest& request);
void ClearShellRequests();

// The Windows-style path of a special folder; nothing for an unknown id.
std::optional<std::wstring> SpecialFolder(int csidl);

struct ShellLink {
    std::wstring path;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring iconLocation;
    int iconIndex = 0;
    std::wstring description;
    int showCmd = 1;
};
// Written atomically; false when the folder does not exist or cannot be written.
bool SaveShellLink(std::wstring_view linkFile, const ShellLink& link);
std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes);
std::optional<ShellLink> LoadShellLink(std::wstring_view linkFile);
// Follows an "open" of a shell link (and of the links it leads to, a few at
// most) to what it opens: the request becomes the final target's, with the
// links' arguments before its own. 0 when done (also when the request names
// no link); else SE_ERR_FNF or SE_ERR_NOASSOC, and for a chain of too many
// links (a link to itself, a ring) the last error ERROR_CANT_RESOLVE_FILENAME.
int FollowShellLinks(ShellRequest& request);

// A block of data in several formats, as a drag source offers it.
class DataBlock {
public:
    void Set(UINT format, std::vector<std::uint8_t> bytes) { m_formats[format] = std::move(bytes); }
    // UTF-16 text with its terminator (format 1 / CF_UNICODETEXT blocks of paths).
    void SetText(UINT format, std::wstring_view text);
    bool Has(UINT format) const { return m_formats.count(format) != 0; }
    const std::vector<std::uint8_t>* Get(UINT format) const;
    std::optional<std::wstring> Text(UINT format) const;
    // Copies a global memory block's bytes.
    void SetGlobal(UINT format, HGLOBAL block);
    std::vector<UINT> Formats() const;

private:
    std::map<UINT, std::vector<std::uint8_t>> m_formats;
};

// A drop target of a window: asked for the effect over a point, then given the drop.
struct DropTarget {
    std::function<DROPEFFECT(const DataBlock&, DWORD keyState, POINT, DROPEFFECT allowed)> dragOver;
    std::function<bool(const DataBlock&, DROPEFFECT, POINT)> drop;
};
void RegisterDropTarget(HWND hwnd, DropTarget target);
void RevokeDropTarget(HWND hwnd);
// A drag that the driver ends over `target` at `point` (client coordinates)
// with the key state of the drop: the target's dragOver picks the effect
// among `allowed`; the drop happens when it is not NONE. Returns the effect.
DROPEFFECT DragAndDrop(const DataBlock& data, DROPEFFECT allowed, HWND target, POINT point, DWORD keyState);

// Test hook: the clipboard, registered formats, handlers and records cleared.
void ResetShellForTests();

} // namespace win
