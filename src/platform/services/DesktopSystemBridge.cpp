#include "DesktopSystemBridge.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "../app/App.h"
#include "../core/Log.h"

#ifdef __EMSCRIPTEN__
// In a phone's browser: the phone's own share sheet (1); elsewhere the clipboard (0).
EM_JS(int, ShareInBrowser, (const char* utf8), {
    var text = UTF8ToString(utf8);
    if (navigator.share) {
        navigator.share({text : text}).catch(function() {});
        return 1;
    }
    if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function() {});
    return 0;
});
#endif

namespace vm {

namespace {
bool HasWindowSystem() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

void DesktopSystemBridge::Share(const ShareRequest& request) {
    lastShare_ = request;
    ++shares_;
#ifdef __EMSCRIPTEN__
    if (!ShareInBrowser(request.text.c_str()) && onNote) onNote(kCopiedNote);
    return;
#endif
    if (HasWindowSystem()) {
        if (SDL_SetClipboardText(request.text.c_str()) != 0) {
            Log::Warning(std::string("Share: clipboard not available: ") + SDL_GetError());
            return;
        }
    } else {
        Log::Debug("Share (no window, kept in memory): " + request.text);
    }
    if (onNote) onNote(kCopiedNote);
}

bool DesktopSystemBridge::OpenUrl(const std::string& url) {
    // Only web addresses: anything else could start a program through the handler.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Warning("Not opening " + url + ": only http and https addresses are opened");
        return false;
    }
    lastUrl_ = url;
    // The windowed backend provides the opener; without a window nothing opens it.
    if (!App::openUrl) {
        Log::Debug("No handler to open " + url);
        return false;
    }
    if (!App::openUrl(url)) {
        Log::Warning("Could not open " + url);
        return false;
    }
    Log::Debug("Opened " + url);
    return true;
}

void DesktopSystemBridge::Quit() {
    Log::Debug("Quitting");
    App::RequestQuit();
}

}  // namespace vm
