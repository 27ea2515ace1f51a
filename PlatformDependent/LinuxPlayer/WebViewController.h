#pragma once
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"

#include <string>
#include <string_view>

namespace Velto {

// The in-game web page viewer: a full-screen page with a Close button below
// it; the player stays paused while it is up. This platform renders no pages:
// the page view keeps the request and the page text it was given, and shows
// nothing. Main thread only.
class WebViewController {
public:
    // The page view.
    struct PageView {
        Rectf frame{0.0f, 0.0f, 0.0f, 0.0f};
        ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
        bool scalesPageToFit = false;
        bool onScreen = false;
        std::string requestURL;   // the page asked for
        std::string pageHTML;     // page text loaded in place of a request (the error page)
    };
    // The Close button.
    struct CloseButton {
        Rectf frame{0.0f, 0.0f, 0.0f, 0.0f};
        std::string title;
        bool onScreen = false;
    };

    WebViewController();
    // Takes both views off the screen.
    ~WebViewController();
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Puts the page and the button on the screen, shows the status bar,
    // pauses the player and requests the page.
    void Load(const std::string& url);
    // The Close button: takes both views off the screen, hides the status bar
    // and resumes the player.
    void Action();

    // The page view's reports.
    void WebViewDidStartLoad() {}
    void WebViewDidFinishLoad() {}
    // Shows a red error page with the description, escaped as HTML text.
    void WebViewDidFailLoadWithError(std::string_view description);

    const PageView& GetWebView() const { return m_WebView; }
    const CloseButton& GetCloseButton() const { return m_CloseButton; }
    static bool IsStatusBarShown();

private:
    void RemoveFromScreen();

    PageView m_WebView;
    CloseButton m_CloseButton;
};

// Text made safe to place inside HTML: & < > " ' become character references.
std::string EscapeHTMLText(std::string_view text);

} // namespace Velto
