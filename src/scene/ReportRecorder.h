#pragma once
// Fills the run report (--report): one entry per run in "runs" (distance, what hit the
// rocket, whether it was revived, and the score keeper's counts), and "peakLiveObjects".
// The report file is written before the scene is torn down, so the entries are kept up
// to date at every run's end and once more on the last frame. The entries live only in
// the report, and only when a report was asked for: a long session without one keeps no
// record of its runs. "rocket" is the live rocket's position.
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace vm {

class PlayerMovement;

class ReportRecorder : public Component {
  public:
    // The last frame of the program when the options give a frame count (0: unknown).
    long lastFrame = 0;
    // Whether runs are recorded (a report was asked for).
    bool keepRuns = true;

    size_t peakLiveObjects() const { return peak_; }
    // Writes the current state into Report::data() (closed runs and the one going on).
    void Publish();

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    void RocketCreated();
    void RocketDied();
    nlohmann::json RecordOf(bool closed) const;
    nlohmann::json& Runs();
    // Takes back the entry of the run going on that the last Publish added.
    void DropOpenEntry();

    struct Open {
        bool active = false;
        bool revived = false;
        float distance = 0;
    } run_;
    Ref<PlayerMovement> rocket_;
    bool checkRevive_ = false;
    size_t closedRuns_ = 0;
    bool openEntry_ = false;
    size_t peak_ = 0;
    EventToken createdToken_ = 0;
    bool published_ = false;
};

}  // namespace vm
