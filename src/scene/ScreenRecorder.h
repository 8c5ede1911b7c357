#pragma once
// Fills the report's screen fields: "screens" (every change of the recorded screen, with
// its frame), "alerts" (every alert box's text, with its frame), and at the end "balance"
// (the wallet) and "selectedRocket".
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace vm {

class ScreenRecorder : public Component {
  public:
    // The last frame of the program when the options give a frame count (0: unknown).
    long lastFrame = 0;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    // Writes balance and selectedRocket into the report.
    void PublishWallet();

  private:
    EventToken stateToken_ = 0, alertToken_ = 0;
    bool published_ = false;
};

}  // namespace vm
