#include "scene/Pilot.h"

#include <algorithm>
#include <cmath>

#include "cave/PathCreator.h"
#include "objects/MissileScript.h"
#include "platform/app/App.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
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

// The height to aim for: the cave's middle, or the nearest height across the cave that
// keeps clear of the obstacles ahead (none while the shield smashes them).
float Pilot::ChooseAim(const PlayerMovement& pm, Vec3 p, float middle) {
    PathCreator* cave = PathCreator::Instance.Get();
    float ground = 0, ceiling = 0;
    if (!cave || pm.ifShieldIsActive ||
        !CaveBandAt(p.x + 0.5f * PlayerMovement::alongX, ground, ceiling))
        return middle;
    float g2 = 0, c2 = 0;
    if (CaveBandAt(p.x + PlayerMovement::alongX, g2, c2)) {
        ground = std::max(ground, g2);
        ceiling = std::min(ceiling, c2);
    }
    const float lo = ground + wallMargin, hi = ceiling - wallMargin;
    if (lo >= hi) return middle;
    // The rocket closes most of the gap to its target within about speed * 0.25 units.
    const float reach = std::max(pm.data.speed * 0.25f, 1.f);
    // The rocket's path toward a candidate height, sampled ahead, against every obstacle
    // near it: the worst overlap counts.
    auto conflicts = [&](float cand) {
        float worst = 0;
        for (const Ref<SceneObject>& ref : cave->objectCollection) {
            SceneObject* o = ref.Get();
            if (!o || !o->activeInHierarchy() || !o->CompareTag("Obstacle")) continue;
            const Vec3 q = o->transform().position();
            const float clear = clearance + 0.5f * o->transform().lossyScale().x;
            if (q.x < p.x - clear || q.x > p.x + lookAhead) continue;
            for (float ahead = 0.f; ahead <= lookAhead; ahead += 2.f) {
                const float dx = q.x - (p.x + ahead);
                if (std::fabs(dx) >= clear) continue;
                const float y = cand + (p.y - cand) * std::exp(-ahead / reach);
                const float d = std::sqrt(dx * dx + (y - q.y) * (y - q.y));
                if (d < clear)
                    worst = std::max(worst, (clear - d + 1.f) * (1.f + 20.f / (ahead + 5.f)));
            }
        }
        // The walls along the way.
        for (float ahead = 4.f; ahead <= lookAhead; ahead += 4.f) {
            float g = 0, c = 0;
            if (!CaveBandAt(p.x + ahead, g, c)) break;
            const float y = cand + (p.y - cand) * std::exp(-ahead / reach);
            const float room = std::min(y - g, c - y);
            if (room < wallMargin) worst = std::max(worst, (wallMargin - room + 1.f) * 2.f);
        }
        // Missiles: each one's homing flight, simulated with its own steering rule against
        // the rocket's path to the candidate, over the next 1.5 s; one that meets a wall
        // first is no threat.
        for (const Ref<SceneObject>& ref : cave->missileObjects) {
            SceneObject* o = ref.Get();
            if (!o || !o->activeInHierarchy() || !o->CompareTag("Missile")) continue;
            const MissileScript* m = o->GetComponent<MissileScript>();
            if (!m) continue;
            Vec3 q = o->transform().position();
            if (std::fabs(q.x - p.x) > 60.f) continue;
            Vec3 heading = o->transform().right();
            const bool homing = m->follower && m->target;
            constexpr float dt = 1.f / 30.f;
            for (float t = dt; t <= 1.5f; t += dt) {
                const Vec3 r{p.x + pm.data.speed * t,
                             cand + (p.y - cand) * std::exp(-t * pm.data.speed / reach), 0};
                if (homing) {
                    const Vec3 d = (r - q).Normalized();
                    heading = Slerp(heading, d, Clamp01(m->rotationRate * dt));
                }
                q += heading * (m->speed * dt);
                float g = 0, c = 0;
                if (CaveBandAt(q.x, g, c) && (q.y < g || q.y > c)) break;
                const float dist = (q - r).Length();
                if (dist < missileClearance)
                    worst = std::max(worst, (missileClearance - dist + 1.f) * (1.f + 1.f / t));
            }
        }
        return worst;
    };
    float best = Clamp(middle, lo, hi), bestCost = 1e9f;
    const int n = 12;
    for (int i = -1; i <= n; ++i) {
        // i = -1 is the last choice, kept unless something better shows up (no dithering).
        const float cand = i < 0 ? Clamp(lastAim_, lo, hi) : lo + (hi - lo) * float(i) / float(n);
        const float cost =
            conflicts(cand) * 100.f + std::fabs(cand - middle) * 0.2f + (i < 0 ? 0.f : 0.5f);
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
