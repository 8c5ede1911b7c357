/*
 * Passes quit and open-address requests to the system bridge if there is one, and otherwise to
 * App. The bridge's answer is final: App is not tried after it fails.
 */
#include "menus/SystemCalls.h"

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"
#include "platform/services/SystemBridge.h"

namespace vm::SystemCalls {

void Quit() {
    if (SystemBridge* bridge = Services::system()) {
        bridge->Quit();
        return;
    }
    Log::Debug("Quitting");
    App::RequestQuit();
}

void OpenUrl(const std::string& url) {
    if (SystemBridge* bridge = Services::system()) {
        if (!bridge->OpenUrl(url)) Log::Debug("Nothing opened " + url);
        return;
    }
    // The hook is optional, so it is tested before the call; a false result counts as having no
    // handler.
    if (App::openUrl && App::openUrl(url)) {
        Log::Debug("Opened " + url);
        return;
    }
    Log::Debug("No handler to open " + url);
}

}  // namespace vm::SystemCalls
