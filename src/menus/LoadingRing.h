#pragma once
// Turns the ring of a loading panel. It runs on real time: the panel is also shown while
// the game is slowed or stopped (the exit question, a pause), and must keep moving there.
#include "platform/core/Component.h"

namespace vm {

class Image;

class LoadingRing : public Component {
  public:
    static constexpr float kTurnsPerSecond = 0.8f;

    void Update() override;
};

}  // namespace vm
