/*
 * Keeps at most one pending screenshot path in a file-scope string and turns it into a PNG when
 * the frame asks. QueueScreenshot accepts only a bare file name, joins it to the platform's
 * documents folder and stores the result, replacing any earlier request.
 * CaptureScreenshotIfRequested takes the path out before capturing, so a request is spent whether
 * or not it succeeds, and logs whether reading back or writing failed. Both it and
 * CaptureScreenToPNG use the same steps: read the display rect's pixels as RGBA, convert to RGB,
 * make the parent folder, then save.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <string_view>

namespace Velto {

namespace {

// Empty means nothing is pending; every accepted QueueScreenshot call overwrites it.
std::string g_PendingPath;

bool IsPlainFileName(std::string_view name)
{
    // "." and ".." are refused along with empty so that the joined path cannot name the documents
    // folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

enum class CaptureResult { kCaptured, kReadBackFailed, kWriteFailed };

CaptureResult CaptureWindowToPNG(const std::string& path)
{
    const RenderManager* manager = GetRenderManager();
    // Without a render manager the rect is zero-sized, which the width and height test below
    // reports as kReadBackFailed.
    const Rectf window = manager != nullptr ? manager->GetDisplayRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const int x = static_cast<int>(window.x);
    const int y = static_cast<int>(window.y);
    const int width = static_cast<int>(window.width);
    const int height = static_cast<int>(window.height);
    Image image(width, height, kTexFormatRGBA32);
    // The device's existence is tested first so GetGfxDevice is reached only when a device was
    // created; a zero or negative size never reaches the read-back.
    if (!IsGfxDeviceCreated() || width <= 0 || height <= 0 ||
        !GetGfxDevice().CaptureScreenPixels(x, y, width, height, image.GetImageData()))
        return CaptureResult::kReadBackFailed;
    // The read-back fills RGBA32; converting to RGB24 drops the alpha channel before the PNG is
    // written.
    image.Reformat(width, height, kTexFormatRGB24);
    // A fresh system may not have the documents folder yet.
    if (!MakeDirectoryPath(PathParentDirectory(path)))
        return CaptureResult::kWriteFailed;
    return SaveImageToPNGFile(image, path) ? CaptureResult::kCaptured : CaptureResult::kWriteFailed;
}

} // namespace

bool QueueScreenshot(const std::string& fileName)
{
    if (!IsPlainFileName(fileName)) {
        VELTO_ERROR("Screenshot file name '%s' refused: give a file name without folders", fileName.c_str());
        return false;
    }
    const std::string documents = GetPlatformServices().GetDocumentsFolderPath();
    if (documents.empty()) {
        VELTO_ERROR("Screenshot '%s' refused: this system gives no documents folder", fileName.c_str());
        return false;
    }
    g_PendingPath = AppendPathComponent(documents, fileName);
    return true;
}

bool IsScreenshotRequested()
{
    return !g_PendingPath.empty();
}

const std::string& GetRequestedScreenshotPath()
{
    return g_PendingPath;
}

void CaptureScreenshotIfRequested()
{
    if (g_PendingPath.empty())
        return;
    // The path is moved out and the global cleared before capturing, so a failing capture is not
    // retried on the next frame; clear() makes the moved-from string empty for certain.
    const std::string path = std::move(g_PendingPath);
    g_PendingPath.clear();
    switch (CaptureWindowToPNG(path)) {
    case CaptureResult::kReadBackFailed:
        VELTO_ERROR("Failed to capture screen shot");
        break;
    case CaptureResult::kWriteFailed:
        VELTO_ERROR("Failed to store screen shot");
        break;
    case CaptureResult::kCaptured:
        break;
    }
}

bool CaptureScreenToPNG(const std::string& path)
{
    return CaptureWindowToPNG(path) == CaptureResult::kCaptured;
}

} // namespace Velto
