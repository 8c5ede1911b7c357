#include "menus/SystemCalls.h"

#include "platform/app/App.h"
#include "platform/core/Log.h"

namespace vm::SystemCalls {

void Quit() {
    Log::Debug("Quitting");
    App::RequestQuit();
}

void OpenUrl(const std::string& url) {
    if (App::openUrl && App::openUrl(url)) {
        Log::Debug("Opened " + url);
        return;
    }
    Log::Debug("No handler to open " + url);
}

}  // namespace vm::SystemCalls
