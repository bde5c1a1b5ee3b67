// The stand-in host's screen as a picture: the current space of the current
// drawing in the current view, drawn with cairo into a PNG or SVG file.
#pragma once

#include <string>

namespace picture {

// Writes the picture of the current view (VIEWCTR / VIEWSIZE) to `path`
// as SVG or PNG. False with the reason.
bool WriteCurrentView(const std::string& path, std::string& error, bool svg);
// Whether a file name asks for SVG (".svg") rather than PNG.
bool IsSvgName(const std::string& path);

// The host command that writes the current view to a file (PNGOUT).
void RegisterPictureCommand();

} // namespace picture
