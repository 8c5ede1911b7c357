#include "scene/Pilot.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cave/PathCreator.h"
#include "objects/IndicatorScript.h"
#include "objects/MeteorScript.h"
#include "objects/MissileScript.h"
#include "platform/app/App.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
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

namespace {
// How far behind the rocket the band is sampled (missiles come from behind), and its step.
constexpr float kBandBehind = 130.f;
constexpr float kBandStep = 2.f;
// The rocket closes most of the gap to its steering target within this many seconds.
constexpr float kReachTime = 0.25f;
// A missile's flight is foreseen in this many steps per sample of the rocket's way.
constexpr int kMissileSubsteps = 2;
// The physics rate the missiles turn at (a fraction of the remaining angle per step).
constexpr float kPhysicsRate = 60.f;
// The weight of a hazard near in time against one far ahead: 1 + kUrgency / (ahead + 5).
constexpr float kUrgency = 20.f;
constexpr float kUrgencyOffset = 5.f;
// A course aims for its place this many samples ahead of the rocket (about its reach).
constexpr int kAimSample = 3;
// The least room a course leaves to either wall where the cave is narrow.
constexpr float kMinRoom = 1.5f;
// Closer than this to a wall (world units) the rocket scrapes it.
constexpr float kScrapeRoom = 2.f;
constexpr float kScrapeRisk = 200.f;
// Shield pickups count when passed this close.
constexpr float kShieldReach = 2.5f;
// Risks are weighed against the cost of leaving the middle at this rate.
constexpr float kRiskScale = 100.f;
constexpr float kDegToRad = 0.017453292519943295f;
}  // namespace

void Pilot::SampleBand(float fromX, float step) {
    bandX0_ = fromX;
    bandStep_ = step;
    bandCount_ = 0;
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave || cave->pathPointCollection.size() < 2) return;
    const auto& pts = cave->pathPointCollection;
    size_t i = 1;
    for (int k = 0; k < kBandSamples; ++k) {
        const float x = fromX + float(k) * step;
        while (i + 1 < pts.size() && pts[i].x < x) ++i;
        const float t = InverseLerp(pts[i - 1].x, pts[i].x, x);
        bandGround_[k] = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t;
        bandCeiling_[k] = pts[i - 1].z + (pts[i].z - pts[i - 1].z) * t;
    }
    bandCount_ = kBandSamples;
}

bool Pilot::BandAt(float x, float& ground, float& ceiling) const {
    const float u = (x - bandX0_) / bandStep_;
    if (bandCount_ < 2 || u < 0.f || u >= float(bandCount_ - 1))
        return CaveBandAt(x, ground, ceiling);
    const int k = static_cast<int>(u);
    const float t = u - float(k);
    ground = bandGround_[k] + (bandGround_[k + 1] - bandGround_[k]) * t;
    ceiling = bandCeiling_[k] + (bandCeiling_[k + 1] - bandCeiling_[k]) * t;
    return true;
}

void Pilot::LookAhead(const PlayerMovement& pm, Vec3 p) {
    speed_ = std::max(pm.data.speed, 1.f);
    rocketX_ = p.x;
    rocketY_ = p.y;
    shielded_ = pm.ifShieldIsActive;
    SampleBand(p.x - kBandBehind, kBandStep);
    const float reach = std::max(speed_ * kReachTime, 1.f);
    follow_ = 1.f - std::exp(-kStep / reach);
    samples_ = std::clamp(static_cast<int>(lookAhead / kStep) + 1, 2, kMaxSamples);
    for (int k = 0; k < samples_; ++k) {
        if (!BandAt(p.x + float(k) * kStep, ground_[k], ceiling_[k])) {
            samples_ = std::max(k, 2);
            break;
        }
        // The margin shrinks where the cave is too narrow for it.
        const float margin =
            std::clamp(0.5f * (ceiling_[k] - ground_[k]) - kMinRoom, 0.f, wallMargin);
        low_[k] = ground_[k] + margin;
        high_[k] = ceiling_[k] - margin;
    }
    Course(lastAcross_, course_);
    FindHazards(p);
    FindMeteors(p);
    FlyMissiles(p);
}

void Pilot::FindHazards(Vec3 p) {
    hazardCount_ = 0;
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave) return;
    for (const Ref<SceneObject>& ref : cave->objectCollection) {
        SceneObject* o = ref.Get();
        if (!o || !o->activeInHierarchy()) continue;
        const bool rock = o->CompareTag("Obstacle");
        const bool shield = o->CompareTag("Shield");
        // The shield smashes rocks; while it lasts only its renewal is worth a detour.
        if (!(rock && !shielded_) && !shield) continue;
        const Vec3 q0 = o->transform().position();
        // Rocks drift: follow their bodies' velocity along the rocket's way.
        Vec2 v{0, 0};
        if (rock)
            if (const auto* body = o->GetComponent<Rigidbody2D>()) v = body->velocity();
        const float clear = rock ? clearance + 0.5f * o->transform().lossyScale().x : kShieldReach;
        const float relative = speed_ - v.x;
        if (q0.x < p.x - clear || q0.x > p.x + lookAhead * std::max(relative / speed_, 0.3f))
            continue;
        for (int k = 0; k < samples_ && hazardCount_ < kMaxHazardPoints; ++k) {
            const float ahead = float(k) * kStep;
            const float t = ahead / speed_;
            const float dx = q0.x + v.x * t - (p.x + ahead);
            if (std::fabs(dx) >= clear) continue;
            hazards_[hazardCount_++] = {k, dx * dx, q0.y + v.y * t, clear, shield};
        }
    }
}

void Pilot::FindMeteors(Vec3 p) {
    crossingCount_ = 0;
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave) return;
    // Meteors are found through their indicators, filed with the missiles.
    for (const Ref<SceneObject>& ref : cave->missileObjects) {
        const SceneObject* o = ref.Get();
        if (!o || !o->activeInHierarchy() || crossingCount_ >= kMaxCrossings) continue;
        if (o->CompareTag("Missile")) continue;
        const auto* indicator = o->GetComponent<IndicatorScript>();
        const SceneObject* m = indicator ? indicator->target.Get() : nullptr;
        if (!m || !m->activeInHierarchy() || !m->CompareTag("Meteor")) continue;
        const auto* script = m->GetComponent<MeteorScript>();
        if (!script) continue;
        const Vec3 q = m->transform().position();
        const float closing = speed_ - script->moveDirection.x;
        if (closing <= 0.f) continue;
        // Where the meteor passes the rocket's x; it flies level.
        const float ahead = (q.x - p.x) / closing * speed_;
        const float u = ahead / kStep;
        if (u < 0.f || u >= float(samples_ - 1)) continue;
        const int k = static_cast<int>(u);
        crossings_[crossingCount_++] = {k, u - float(k), q.y,
                                        clearance + 0.5f * m->transform().lossyScale().x,
                                        1.f + kUrgency / (ahead + kUrgencyOffset)};
    }
}

void Pilot::FlyMissiles(Vec3 p) {
    missileCount_ = 0;
    missilePointCount_ = 0;
    PathCreator* cave = PathCreator::Instance.Get();
    if (!cave) return;
    // The screen, where a missile's collider is on; the camera follows the rocket.
    screenHalf_ = {1e9f, 1e9f};
    screenCentre_ = p.xy();
    if (const Camera* cam = Camera::main()) {
        screenHalf_ = {0.5f * cam->visibleWidth(), 0.5f * cam->visibleHeight()};
        screenCentre_ = cam->transform().position().xy();
    }
    for (const Ref<SceneObject>& ref : cave->missileObjects) {
        const SceneObject* o = ref.Get();
        if (!o || !o->activeInHierarchy() || !o->CompareTag("Missile")) continue;
        const auto* m = o->GetComponent<MissileScript>();
        if (!m || std::fabs(o->transform().position().x - p.x) > missileRange) continue;
        if (missileCount_ >= kMaxMissiles) break;
        LaunchForecast(*o, m->speed, m->follower && m->target ? m->rotationRate : 0.f);
    }
    FlyAll();
    FindMissilePoints();
}

void Pilot::FindMissilePoints() {
    missilePointCount_ = 0;
    const float sampleTime = kStep / speed_;
    const float near2 = missileClearance * missileClearance;
    for (int i = 0; i < missileCount_; ++i) {
        const MissileFlight& f = missiles_[i];
        for (int k = 1; k < f.samples; ++k) {
            const float dx = f.at[k].x - (rocketX_ + float(k) * kStep);
            const float dx2 = dx * dx;
            if (dx2 >= near2) continue;  // farther whatever the height
            const float t = float(k) * sampleTime;
            missilePoints_[missilePointCount_++] = {k, dx2, f.at[k].y, 1.f + 1.f / t};
        }
    }
}

void Pilot::Forecasts::Move(int to, int from) {
    qx[to] = qx[from];
    qy[to] = qy[from];
    dx[to] = dx[from];
    dy[to] = dy[from];
    stride[to] = stride[from];
    turn[to] = turn[from];
    flight[to] = flight[from];
}

void Pilot::LaunchForecast(const SceneObject& missile, float speed, float rate) {
    const int i = missileCount_++;
    MissileFlight& flight = missiles_[i];
    Forecasts& f = forecasts_;
    f.flight[i] = i;
    const Vec2 q = missile.transform().position().xy();
    f.qx[i] = q.x;
    f.qy[i] = q.y;
    const float heading = missile.transform().zDegrees() * kDegToRad;
    const float sampleTime = kStep / speed_;
    const float dt = sampleTime / float(kMissileSubsteps);
    // The game turns a fraction rate / kPhysicsRate of the remaining angle every physics
    // step; over dt that leaves (1 - rate / kPhysicsRate) ^ (dt * kPhysicsRate) of it.
    const float keep = std::pow(std::max(1.f - rate / kPhysicsRate, 0.f), dt * kPhysicsRate);
    f.turn[i] = rate > 0.f ? 1.f - keep : 0.f;
    f.stride[i] = speed * dt;
    f.dx[i] = std::cos(heading);
    f.dy[i] = std::sin(heading);
    flight.at[0] = q;
    flight.samples = samples_;
}

namespace {
// One forecast step of flight i: on, then turned a fraction of the way toward the rocket
// (blending the two directions is close enough to turning by that fraction of the angle
// for a forecast).
inline void StepOne(float* qx, float* qy, float* dx, float* dy, const float* stride,
                    const float* turn, int i, Vec2 rocket) {
    qx[i] += dx[i] * stride[i];
    qy[i] += dy[i] * stride[i];
    if (turn[i] <= 0.f) return;
    const Vec2 d = rocket - Vec2{qx[i], qy[i]};
    const float len = d.Length();
    if (len <= 0.f) return;
    const float k = turn[i] / len;
    const Vec2 blend = Vec2{dx[i], dy[i]} * (1.f - turn[i]) + d * k;
    const float b = blend.Length();
    if (b > 0.f) {
        const Vec2 n = blend * (1.f / b);
        dx[i] = n.x;
        dy[i] = n.y;
    }
}

#if defined(__SSE2__)
// The same step for flights i to i + 3 at once, operation for operation (so the same
// numbers to the bit); the tests of the one-at-a-time step become masks.
inline void StepFour(float* qx, float* qy, float* dx, float* dy, const float* stride,
                     const float* turn, int i, Vec2 rocket) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f);
    const __m128 s = _mm_load_ps(stride + i), t = _mm_load_ps(turn + i);
    __m128 x = _mm_load_ps(qx + i), y = _mm_load_ps(qy + i);
    __m128 ux = _mm_load_ps(dx + i), uy = _mm_load_ps(dy + i);
    x = _mm_add_ps(x, _mm_mul_ps(ux, s));
    y = _mm_add_ps(y, _mm_mul_ps(uy, s));
    _mm_store_ps(qx + i, x);
    _mm_store_ps(qy + i, y);
    const __m128 ddx = _mm_sub_ps(_mm_set1_ps(rocket.x), x);
    const __m128 ddy = _mm_sub_ps(_mm_set1_ps(rocket.y), y);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ddx, ddx), _mm_mul_ps(ddy, ddy)));
    const __m128 k = _mm_div_ps(t, len);
    const __m128 keep = _mm_sub_ps(one, t);
    const __m128 bx = _mm_add_ps(_mm_mul_ps(ux, keep), _mm_mul_ps(ddx, k));
    const __m128 by = _mm_add_ps(_mm_mul_ps(uy, keep), _mm_mul_ps(ddy, k));
    const __m128 b = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by)));
    const __m128 inv = _mm_div_ps(one, b);
    // Turned where turn <= 0 and len <= 0 are both false and b > 0 is true.
    const __m128 turned = _mm_and_ps(_mm_and_ps(_mm_cmpnle_ps(t, zero), _mm_cmpnle_ps(len, zero)),
                                     _mm_cmpgt_ps(b, zero));
    ux = _mm_or_ps(_mm_and_ps(turned, _mm_mul_ps(bx, inv)), _mm_andnot_ps(turned, ux));
    uy = _mm_or_ps(_mm_and_ps(turned, _mm_mul_ps(by, inv)), _mm_andnot_ps(turned, uy));
    _mm_store_ps(dx + i, ux);
    _mm_store_ps(dy + i, uy);
}
#endif
}  // namespace

void Pilot::FlyAll() {
    int flying = missileCount_;
    for (int k = 1; k < samples_ && flying > 0; ++k) {
        for (int s = 1; s <= kMissileSubsteps; ++s) {
            // Toward where the rocket will be on the course it is on now.
            const float u = float(k - 1) + float(s) / float(kMissileSubsteps);
            const int k0 = std::min(static_cast<int>(u), samples_ - 1);
            const int k1 = std::min(k0 + 1, samples_ - 1);
            const float y0 = course_[k0], y1 = course_[k1];
            const Vec2 rocket{rocketX_ + u * kStep, y0 + (y1 - y0) * (u - float(k0))};
            Forecasts& f = forecasts_;
            int i = 0;
#if defined(__SSE2__)
            for (; i + 4 <= flying; i += 4)
                StepFour(f.qx, f.qy, f.dx, f.dy, f.stride, f.turn, i, rocket);
#endif
            for (; i < flying; ++i) StepOne(f.qx, f.qy, f.dx, f.dy, f.stride, f.turn, i, rocket);
        }
        const float cx = screenCentre_.x + float(k) * kStep;
        Forecasts& f = forecasts_;
        for (int i = 0; i < flying;) {
            MissileFlight& flight = missiles_[f.flight[i]];
            const Vec2 q{f.qx[i], f.qy[i]};
            flight.at[k] = q;
            // On screen the missile explodes on the first wall it meets: no threat after.
            const bool onScreen = std::fabs(q.x - cx) <= screenHalf_.x &&
                                  std::fabs(q.y - screenCentre_.y) <= screenHalf_.y;
            float g = 0, c = 0;
            if (onScreen && BandAt(q.x, g, c) && (q.y < g || q.y > c)) {
                flight.samples = k;
                f.Move(i, --flying);
                continue;
            }
            ++i;
        }
    }
}

void Pilot::Course(float across, float* y) const {
    float h = rocketY_;
    y[0] = h;
    for (int k = 1; k < samples_; ++k) {
        h += (low_[k] + (high_[k] - low_[k]) * across - h) * follow_;
        y[k] = h;
    }
}

float Pilot::AimFor(float across) const {
    const int k = std::min(kAimSample, samples_ - 1);
    return low_[k] + (high_[k] - low_[k]) * across;
}

float Pilot::WallRisk(const float* course) const {
    float worst = 0;
    for (int k = 1; k < samples_; ++k) {
        const float y = course[k];
        const float room = std::min(y - ground_[k], ceiling_[k] - y);
        if (room >= wallMargin) continue;
        // Scraping a wall is certain death: it outweighs anything merely foreseen.
        const float scrape = room < kScrapeRoom ? kScrapeRisk : 0.f;
        worst = std::max(worst, (wallMargin - room + 1.f) * wallWeight + scrape);
    }
    return worst;
}

float Pilot::HazardRisk(const float* course) const {
    float worst = 0, bonus = 0;
    for (int i = 0; i < hazardCount_; ++i) {
        const HazardPoint& h = hazards_[i];
        const float dy = course[h.k] - h.y;
        const float d2 = h.dx2 + dy * dy;
        if (d2 >= h.clear * h.clear) continue;
        const float d = std::sqrt(d2);
        if (h.shield)
            bonus = std::max(bonus, (h.clear - d) * shieldPull);
        else
            worst = std::max(worst, (h.clear - d + 1.f) *
                                        (1.f + kUrgency / (float(h.k) * kStep + kUrgencyOffset)));
    }
    for (int i = 0; i < crossingCount_ && !shielded_; ++i) {
        const Crossing& c = crossings_[i];
        const float y = course[c.k] + (course[c.k + 1] - course[c.k]) * c.f;
        const float d = std::fabs(y - c.y);
        if (d < c.clear) worst = std::max(worst, (c.clear - d + 1.f) * c.weight);
    }
    return worst - bonus;
}

float Pilot::MissileRisk(const float* course) const {
    float threat = 0;
    const float near2 = missileClearance * missileClearance;
    for (int i = 0; i < missilePointCount_; ++i) {
        const MissilePoint& m = missilePoints_[i];
        const float dy = m.y - course[m.k];
        const float d2 = m.dx2 + dy * dy;
        if (d2 >= near2) continue;
        threat = std::max(threat, (missileClearance - std::sqrt(d2) + 1.f) * m.weight);
    }
    return threat;
}

float Pilot::Risk(const float* course, float limit) const {
    const float walls = WallRisk(course);
    if (walls >= limit) return walls;
    const float risk = std::max(walls, HazardRisk(course));
    if (risk >= limit || missileCount_ == 0) return risk;
    return std::max(risk, MissileRisk(course));
}

// The height to aim for: a place across the cave's band, the middle unless something is
// in the way; walls, rocks (none while the shield smashes them), meteors and missiles
// ahead are kept clear of, and a shield pickup on the way draws the course a little.
float Pilot::ChooseAim(const PlayerMovement& pm, Vec3 p) {
    LookAhead(pm, p);
    // The candidates, cheapest first: the last place, then places across the band by
    // their distance from the middle. Once a candidate's own cost reaches the best total,
    // no later one can win.
    struct Candidate {
        float across, cost;
    };
    Candidate list[kMaxCandidates + 2];
    const int n = std::clamp(candidates, 1, kMaxCandidates);
    const float width = high_[1] - low_[1];
    int count = 0;
    list[count++] = {lastAcross_, std::fabs(lastAcross_ - 0.5f) * width * offMiddleCost};
    for (int i = 0; i <= n; ++i) {
        const float a = float(i) / float(n);
        list[count++] = {a, std::fabs(a - 0.5f) * width * offMiddleCost + changeCost};
    }
    std::sort(list + 1, list + count,
              [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    float best = 0.5f, bestCost = 1e9f;
    float course[kMaxSamples];
    for (int i = 0; i < count; ++i) {
        const Candidate& c = list[i];
        if (c.cost >= bestCost) break;
        Course(c.across, course);
        const float cost = Risk(course, (bestCost - c.cost) / kRiskScale) * kRiskScale + c.cost;
        if (cost < bestCost) {
            bestCost = cost;
            best = c.across;
        }
    }
    lastAcross_ = best;
    return AimFor(best);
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
    float ground = 0, ceiling = 0;
    if (!CaveBandAt(p.x, ground, ceiling)) return;
    const float aim = ChooseAim(*pm, p);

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
