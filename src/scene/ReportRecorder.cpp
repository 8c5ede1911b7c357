/*
 * Keeps the report's JSON in step with the runs being played. A new rocket is noted when it is
 * created, the end of that frame settles whether it opens a run or continues the last one, and its
 * death closes the run with a final record. Publishing writes the current state into the shared
 * report data, on request, at each death and once at the last frame or on quit. A run still in
 * progress has a provisional entry at the end of the list, replaced at each publish.
 */
#include "scene/ReportRecorder.h"

#include "platform/app/App.h"
#include "platform/app/Report.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"

namespace vm {

void ReportRecorder::Start() {
    Report::refresh = [this] { Publish(); };
    if (auto* g = GameController::Instance.Get())
        createdToken_ = g->OnPlayerCreated.Add([this] { RocketCreated(); });
    // A rocket made before this component started (none in the usual order).
    if (auto* g = GameController::Instance.Get())
        if (g->playerMovement) RocketCreated();
}

void ReportRecorder::OnDestroy() {
    // The callback holds this component's pointer, so it must not outlive it.
    Report::refresh = nullptr;
    if (auto* g = GameController::Instance.Get()) g->OnPlayerCreated.Remove(createdToken_);
}

void ReportRecorder::RocketCreated() {
    GameController* g = GameController::Instance.Get();
    PlayerMovement* pm = g ? g->playerMovement.Get() : nullptr;
    // Start and the creation event can both report the same rocket; stopping here keeps its death
    // handler from being added twice.
    if (!pm || pm == rocket_.Get()) return;
    rocket_ = pm;
    pm->OnPlayerDeath.Add([this] { RocketDied(); });
    // A revive sets its flag right after the rocket is made: decide at the frame's end
    // whether this rocket goes on with the last run or starts a new one.
    checkRevive_ = true;
}

void ReportRecorder::RocketDied() {
    PlayerMovement* pm = rocket_.Get();
    // If the rocket is already gone, the distance from the last LateUpdate stands.
    run_.distance = pm ? pm->transform().position().x : run_.distance;
    run_.active = false;
    if (keepRuns) {
        nlohmann::json r = RecordOf(true);
        r["hit"] = pm && pm->hitTag() ? nlohmann::json(pm->hitTag()) : nlohmann::json(nullptr);
        // The provisional entry must go before the closed record is appended, since dropping it
        // removes whatever is last.
        DropOpenEntry();
        Runs().push_back(std::move(r));
        ++closedRuns_;
    }
    Publish();
}

nlohmann::json& ReportRecorder::Runs() {
    nlohmann::json& runs = Report::data()["runs"];
    if (!runs.is_array()) runs = nlohmann::json::array();
    return runs;
}

void ReportRecorder::DropOpenEntry() {
    if (!openEntry_) return;
    openEntry_ = false;
    nlohmann::json& runs = Runs();
    if (!runs.empty()) runs.erase(runs.size() - 1);
}

nlohmann::json ReportRecorder::RecordOf(bool closed) const {
    nlohmann::json r;
    // A fallback, replaced below by the score's own distance when there is a score controller.
    r["distance"] = static_cast<int>(run_.distance);
    r["revived"] = run_.revived;
    if (auto* s = ScoreController::Instance.Get()) {
        const PerGameData& d = s->data;
        r["distance"] = d.distanceTravelled;
        // The final score is fixed only when a run closes.
        if (closed) r["finalScore"] = d.finalScore;
        r["missilesDodged"] = d.missilesDodged;
        r["auraCollected"] = d.auraCollected;
        r["rockSmashed"] = d.rockSmashed;
        r["nearDeath"] = d.nearDeath;
    }
    return r;
}

void ReportRecorder::LateUpdate() {
    peak_ = std::max(peak_, scene().objectCount());
    if (checkRevive_) {
        checkRevive_ = false;
        GameController* g = GameController::Instance.Get();
        if (g && g->ifRevived && closedRuns_ > 0) {
            // The revived rocket continues the last run: reopen it.
            if (keepRuns) {
                // With closed runs A and B, a revive leaves only A and the count falls from 2 to
                // 1; B's continuation is then appended afresh and counted again at its next death.
                DropOpenEntry();
                nlohmann::json& runs = Runs();
                if (!runs.empty()) runs.erase(runs.size() - 1);
            }
            --closedRuns_;
            run_.revived = true;
        } else {
            run_.revived = false;
        }
        run_.active = true;
    }
    if (PlayerMovement* pm = rocket_.Get(); pm && run_.active)
        run_.distance = pm->transform().position().x;
    // A lastFrame of zero or less sets no limit, leaving only a quit request to trigger this
    // publish.
    const bool last = lastFrame > 0 && Time::frameCount >= lastFrame;
    if ((last || App::quitRequested()) && !published_) {
        Publish();
        published_ = true;
    }
}

void ReportRecorder::Publish() {
    if (keepRuns) {
        DropOpenEntry();
        Runs();  // present, if empty, once published
        if (run_.active) {
            nlohmann::json r = RecordOf(false);
            r["hit"] = nullptr;
            Runs().push_back(std::move(r));
            openEntry_ = true;
        }
    }
    auto& data = Report::data();
    data["peakLiveObjects"] = peak_;
    if (PlayerMovement* pm = rocket_.Get()) {
        Vec3 p = pm->transform().position();
        data["rocket"] = {{"x", p.x}, {"y", p.y}};
    } else {
        // Removes the position left by an earlier publish.
        data.erase("rocket");
    }
}

}  // namespace vm
