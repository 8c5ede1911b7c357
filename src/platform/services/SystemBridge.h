#pragma once
// What the game asks of the operating system beyond the engine: the share sheet, opening
// an address with the default handler, and quitting.
#include <string>

namespace vm {

struct ShareRequest {
    std::string subject;
    std::string title;
    std::string text;
    std::string mimeType;
    std::string chooserTitle;
};

class SystemBridge {
  public:
    virtual ~SystemBridge() = default;
    virtual void Share(const ShareRequest& request) = 0;
    // Only http and https addresses are opened; false when nothing opened it.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Ends the program cleanly (at the end of the current frame).
    virtual void Quit() = 0;
};

}  // namespace vm
