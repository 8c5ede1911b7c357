#include "scene/Pilot.h"

#include <algorithm>
#include <cmath>

#include "cave/PathCreator.h"
#include "objects/MissileScript.h"
#include "platform/app/App.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody2D.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"

namespace vm {

constexpr int kPilotFinger = 7;

bool Pilot::CaveMiddleAt(float x, float& middle) {
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave || cave->pathPointCollection.size() < 2) return false;
    const auto& pts = cave->pathPointCollection;
    if (x <= pts.front().x) {
        middle = 0.5f * (pts.front().y + pts.front().z);
        return true;
    }
    for (size_t i = 1; i < pts.size(); ++i) {
        if (x <= pts[i].x) {
            const float t = InverseLerp(pts[i - 1].x, pts[i].x, x);
            const float a = 0.5f * (pts[i - 1].y + pts[i - 1].z);
            const float b = 0.5f * (pts[i].y + pts[i].z);
            middle = a + (b - a) * t;
            return true;
        }
    }
    middle = 0.5f * (pts.back().y + pts.back().z);
    return true;
}

bool Pilot::CaveBandAt(float x, float& ground, float& ceiling) {
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave || cave->pathPointCollection.size() < 2) return false;
    const auto& pts = cave->pathPointCollection;
    size_t i = 1;
    while (i + 1 < pts.size() && pts[i].x < x) ++i;
    const float t = InverseLerp(pts[i - 1].x, pts[i].x, x);
    ground = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t;
    ceiling = pts[i - 1].z + (pts[i].z - pts[i - 1].z) * t;
    return true;
}

void Pilot::SampleBand(float fromX) {
    bandX0_ = fromX;
    bandCount_ = 0;
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave || cave->pathPointCollection.size() < 2) return;
    const auto& pts = cave->pathPointCollection;
    size_t i = 1;
    for (int k = 0; k < kBandSamples; ++k) {
        const float x = fromX + float(k) * kBandStep;
        while (i + 1 < pts.size() && pts[i].x < x) ++i;
        const float t = InverseLerp(pts[i - 1].x, pts[i].x, x);
        bandGround_[k] = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t;
        bandCeiling_[k] = pts[i - 1].z + (pts[i].z - pts[i - 1].z) * t;
    }
    bandCount_ = kBandSamples;
}

bool Pilot::BandAt(float x, float& ground, float& ceiling) const {
    const float u = (x - bandX0_) / kBandStep;
    if (bandCount_ < 2 || u < 0.f || u >= float(bandCount_ - 1))
        return CaveBandAt(x, ground, ceiling);
    const int k = static_cast<int>(u);
    const float t = u - float(k);
    ground = bandGround_[k] + (bandGround_[k + 1] - bandGround_[k]) * t;
    ceiling = bandCeiling_[k] + (bandCeiling_[k + 1] - bandCeiling_[k]) * t;
    return true;
}

// The height to aim for: the cave's middle, or the nearest height across the cave that
// keeps clear of the walls, rocks (none while the shield smashes them) and missiles ahead,
// drawn a little toward shield pickups on the way.
float Pilot::ChooseAim(const PlayerMovement& pm, Vec3 p, float middle) {
    PathCreator* cave = PathCreator::Instance.Get();
    float ground = 0, ceiling = 0;
    if (!cave || !CaveBandAt(p.x + 0.5f * PlayerMovement::alongX, ground, ceiling)) return middle;
    float g2 = 0, c2 = 0;
    if (CaveBandAt(p.x + PlayerMovement::alongX, g2, c2)) {
        ground = std::max(ground, g2);
        ceiling = std::min(ceiling, c2);
    }
    const float lo = ground + wallMargin, hi = ceiling - wallMargin;
    if (lo >= hi) return middle;
    SampleBand(p.x - 200.f);
    // The rocket closes most of the gap to its target within about speed * 0.25 units.
    const float reach = std::max(pm.data.speed * 0.25f, 1.f);
    // The rocket's path toward a candidate height, sampled ahead, against every obstacle
    // near it: the worst overlap counts, less the best shield pickup passed. `limit` is a
    // cost at which the candidate has already lost: the costly missile flights are skipped.
    auto conflicts = [&](float cand, float limit) {
        float worst = 0, bonus = 0;
        const float speed = std::max(pm.data.speed, 1.f);
        for (const Ref<SceneObject>& ref : cave->objectCollection) {
            SceneObject* o = ref.Get();
            if (!o || !o->activeInHierarchy()) continue;
            const bool rock = o->CompareTag("Obstacle");
            const bool shield = o->CompareTag("Shield");
            // The shield smashes rocks; while it lasts only its renewal is worth a detour.
            if (rock && pm.ifShieldIsActive) continue;
            if (!rock && !shield) continue;
            const Vec3 q0 = o->transform().position();
            // Rocks drift: follow their bodies' velocity along the rocket's way.
            Vec2 v{0, 0};
            if (rock)
                if (const auto* body = o->GetComponent<Rigidbody2D>()) v = body->velocity();
            const float clear = rock ? clearance + 0.5f * o->transform().lossyScale().x : 2.5f;
            const float relative = speed - v.x;
            if (q0.x < p.x - clear || q0.x > p.x + lookAhead * std::max(relative / speed, 0.3f))
                continue;
            for (float ahead = 0.f; ahead <= lookAhead; ahead += 2.f) {
                const float t = ahead / speed;
                const Vec2 q{q0.x + v.x * t, q0.y + v.y * t};
                const float dx = q.x - (p.x + ahead);
                if (std::fabs(dx) >= clear) continue;
                const float y = cand + (p.y - cand) * std::exp(-ahead / reach);
                const float d = std::sqrt(dx * dx + (y - q.y) * (y - q.y));
                if (d >= clear) continue;
                if (rock)
                    worst = std::max(worst, (clear - d + 1.f) * (1.f + 20.f / (ahead + 5.f)));
                else
                    bonus = std::max(bonus, (clear - d) * shieldPull);
            }
        }
        // The walls along the way.
        for (float ahead = 2.f; ahead <= lookAhead; ahead += 2.f) {
            float g = 0, c = 0;
            if (!BandAt(p.x + ahead, g, c)) break;
            const float y = cand + (p.y - cand) * std::exp(-ahead / reach);
            const float room = std::min(y - g, c - y);
            if (room < wallMargin) worst = std::max(worst, (wallMargin - room + 1.f) * wallWeight);
        }
        // Missiles: each one's homing flight, simulated with its own steering rule against
        // the rocket's path over the next seconds; one that meets a wall first is no threat.
        // The path is the candidate, or the candidate and then a late sharp move elsewhere:
        // a missile's heading lags, so a late swerve makes it overshoot. The best follow-up
        // counts, as the pilot re-plans every frame.
        auto missileThreat = [&](float switchAt, float second) {
            float threat = 0;
            for (const Ref<SceneObject>& ref : cave->missileObjects) {
                SceneObject* o = ref.Get();
                if (!o || !o->activeInHierarchy() || !o->CompareTag("Missile")) continue;
                const MissileScript* m = o->GetComponent<MissileScript>();
                if (!m) continue;
                Vec3 q = o->transform().position();
                if (std::fabs(q.x - p.x) > missileRange) continue;
                Vec3 heading = o->transform().right();
                const bool homing = m->follower && m->target;
                constexpr float dt = 1.f / 15.f;
                const float rate = speed / reach;
                const float atSwitch = cand + (p.y - cand) * std::exp(-switchAt * rate);
                for (float t = dt; t <= missileHorizon; t += dt) {
                    const float y = t < switchAt ? cand + (p.y - cand) * std::exp(-t * rate)
                                                 : second + (atSwitch - second) *
                                                                std::exp(-(t - switchAt) * rate);
                    const Vec3 r{p.x + speed * t, y, 0};
                    if (homing) {
                        const Vec3 d = (r - q).Normalized();
                        heading = Slerp(heading, d, Clamp01(m->rotationRate * dt));
                    }
                    q += heading * (m->speed * dt);
                    float g = 0, c = 0;
                    if (BandAt(q.x, g, c) && (q.y < g || q.y > c)) break;
                    // A swerve that runs the rocket into a wall is no way out.
                    if (t >= switchAt && BandAt(r.x, g, c) &&
                        std::min(r.y - g, c - r.y) < 0.5f * wallMargin)
                        threat = std::max(threat, 50.f);
                    const float dist = (q - r).Length();
                    if (dist < missileClearance)
                        threat =
                            std::max(threat, (missileClearance - dist + 1.f) * (1.f + 1.f / t));
                }
            }
            return threat;
        };
        if (worst - bonus >= limit) return worst - bonus;
        float threat = missileThreat(1e9f, cand);
        if (threat > worst) {
            constexpr float kSwitchTimes[] = {0.4f, 0.8f};
            constexpr int kFollowUps = 4;
            for (float at : kSwitchTimes)
                for (int k = 0; k <= kFollowUps && threat > worst; ++k)
                    threat = std::min(
                        threat, missileThreat(at, lo + (hi - lo) * float(k) / float(kFollowUps)));
        }
        worst = std::max(worst, threat);
        return worst - bonus;
    };
    float best = Clamp(middle, lo, hi), bestCost = 1e9f;
    const int n = 12;
    for (int i = -1; i <= n; ++i) {
        // i = -1 is the last choice, kept unless something better shows up (no dithering).
        const float cand = i < 0 ? Clamp(lastAim_, lo, hi) : lo + (hi - lo) * float(i) / float(n);
        const float extra = std::fabs(cand - middle) * 0.2f + (i < 0 ? 0.f : 0.5f);
        if (extra >= bestCost) continue;
        const float cost = conflicts(cand, (bestCost - extra) * 0.01f) * 100.f + extra;
        if (cost < bestCost) {
            bestCost = cost;
            best = cand;
        }
    }
    lastAim_ = best;
    return best;
}

void Pilot::Awake() {
    Ref<Pilot> self = this;
    App::inputHook = [self] {
        if (auto* p = self.Get()) p->Steer();
    };
}

void Pilot::OnDestroy() {
    App::inputHook = nullptr;
}

void Pilot::Steer() {
    GameController* game = GameController::Instance.Get();
    PlayerMovement* pm = game ? game->playerMovement.Get() : nullptr;
    if (!pm || pm->destroyed() || pm->data.agility <= 0.f) {
        if (down_) Input::FeedTouchUp(kPilotFinger, finger_);
        down_ = false;
        return;
    }
    const float height = static_cast<float>(std::max(Screen::height, 1));
    const float width = static_cast<float>(std::max(Screen::width, 1));
    if (!down_) {
        finger_ = {width * 0.75f, height * 0.5f};
        Input::FeedTouchDown(kPilotFinger, finger_);
        down_ = true;
        return;  // a touch that just began has not moved
    }

    const Vec3 p = pm->transform().position();
    float middle = 0;
    if (!CaveMiddleAt(p.x + PlayerMovement::alongX, middle)) return;
    const float aim = ChooseAim(*pm, p, middle);

    // Invert the flight's steering rule: the control value that puts the steering target
    // on the chosen height ahead.
    const float h = PathCreator::Instance->prevHeight;
    const float baseline = h + (p.y - h) * 0.1f;
    const float f = (aim - baseline) / PlayerMovement::alongY;
    const float c = Clamp((f / pm->data.agility + 1.f) * 0.5f, 0.f, 1.f);
    const float wanted = (c + 0.5f) * 0.5f;  // c = 2 * value - 0.5
    float dy = (wanted - pm->currentYPosition) * width * static_cast<float>(pm->invertControls);
    dy = Clamp(dy, -maxDragPerFrame, maxDragPerFrame);
    if (std::fabs(dy) < 0.5f) return;

    // Re-grip before the finger would leave the screen.
    if (finger_.y + dy > height - regripMargin || finger_.y + dy < regripMargin) {
        Input::FeedTouchUp(kPilotFinger, finger_);
        down_ = false;
        return;
    }
    finger_.y += dy;
    Input::FeedTouchMove(kPilotFinger, finger_);
}

}  // namespace vm
