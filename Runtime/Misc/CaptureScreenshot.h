#pragma once
#include <string>

namespace Velto {

// Screenshots that scripts ask for: the next presented frame is read back
// and stored as an RGB PNG in the application's documents folder. One
// request is pending at a time; a new one replaces it. Main thread only.

// Queues a screenshot under the file name in the documents folder. A name
// that is empty or holds a path separator or a ".." component is refused
// (logged), so that a request can only name a file of that folder. False when
// refused.
bool QueueScreenshot(const std::string& fileName);
bool IsScreenshotRequested();
// The path a pending request will write; empty when none is pending.
const std::string& GetRequestedScreenshotPath();
// With the frame's framebuffer bound: reads back the render window's pixels,
// writes them as an RGB PNG to the pending path and clears the request.
// Failures are logged and drop the request.
void CaptureScreenshotIfRequested();

// Reads back the render window's pixels of the bound framebuffer as an RGB
// image and writes it as a PNG; false on failure (not logged). The shell's
// frame files use it.
bool CaptureScreenToPNG(const std::string& path);

} // namespace Velto
