/*
 * A page viewer with no rendering. The page view and the Close button are plain state. Load and
 * Action put them on or off the screen and pause or resume the player through SetPlayerPause. The
 * status-bar flag is one file-level variable shared by every controller.
 */
#include "PlatformDependent/LinuxPlayer/WebViewController.h"

#include "Runtime/Misc/Player.h"

namespace Velto {

namespace {

bool g_StatusBarShown = false;

} // namespace

// Replaces each of the five characters and copies every other byte as it is, so UTF-8 text passes
// through. For example, "a<b" becomes "a&lt;b".
std::string EscapeHTMLText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

WebViewController::WebViewController()
{
    // The 320×432 page runs from y = 16 to 448, where the 32-high button begins, so the two meet
    // without overlapping.
    m_WebView.frame = Rectf(0.0f, 16.0f, 320.0f, 432.0f);
    m_WebView.backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_WebView.scalesPageToFit = true;
    m_CloseButton.frame = Rectf(0.0f, 448.0f, 320.0f, 32.0f);
    m_CloseButton.title = "Close";
}

WebViewController::~WebViewController()
{
    // Only hides the views: the player stays paused and the status-bar flag stays set.
    RemoveFromScreen();
}

bool WebViewController::IsStatusBarShown()
{
    return g_StatusBarShown;
}

void WebViewController::Load(const std::string& url)
{
    m_WebView.onScreen = true;
    m_CloseButton.onScreen = true;
    g_StatusBarShown = true;
    SetPlayerPause(kPlayerPausedState);
    m_WebView.requestURL = url;
    // Clears any error page left from an earlier load.
    m_WebView.pageHTML.clear();
}

void WebViewController::Action()
{
    RemoveFromScreen();
    g_StatusBarShown = false;
    SetPlayerPause(kPlayerRunningState);
}

void WebViewController::WebViewDidFailLoadWithError(std::string_view description)
{
    m_WebView.pageHTML = "<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHTMLText(description)
                         + "</font></center></html>";
}

void WebViewController::RemoveFromScreen()
{
    m_WebView.onScreen = false;
    m_CloseButton.onScreen = false;
}

} // namespace Velto
