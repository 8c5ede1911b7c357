#pragma once
// The desktop's stand-ins for the phone's system: sharing puts the text on the clipboard
// (and the game shows a short note), addresses open in the default browser, quitting ends
// the program at the end of the frame. Without a window (headless) nothing leaves the
// program: shares and addresses are only kept and logged.
#include <functional>
#include <string>

#include "SystemBridge.h"

namespace vm {

class DesktopSystemBridge final : public SystemBridge {
  public:
    void Share(const ShareRequest& request) override;
    bool OpenUrl(const std::string& url) override;
    void Quit() override;

    // What was shared or opened last (tests, reports).
    const ShareRequest& lastShare() const { return lastShare_; }
    int shares() const { return shares_; }
    const std::string& lastUrl() const { return lastUrl_; }

    // Shows a short note on screen ("Copied to clipboard"); set by the scene.
    std::function<void(const std::string&)> onNote;

    static constexpr const char* kCopiedNote = "Copied to clipboard";

  private:
    ShareRequest lastShare_;
    int shares_ = 0;
    std::string lastUrl_;
};

}  // namespace vm
