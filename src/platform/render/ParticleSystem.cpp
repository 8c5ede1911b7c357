#include <algorithm>
#include <cmath>

#include "../core/Time.h"
#include "../core/Transform.h"
#include "../math/Mathf.h"
#include "Renderers.h"

namespace vm {

namespace {
// Looks draw their own random numbers so that the game's seeded sequence does not depend
// on how many particles the effects happen to emit. Still deterministic per run.
uint32_t nextParticleSeed = 0x9e3779b9u;
}  // namespace

ParticleSystem::ParticleSystem() : Renderer(Kind::Particles) {
    nextParticleSeed = nextParticleSeed * 1664525u + 1013904223u;
    rng_ = nextParticleSeed | 1u;
}

float ParticleSystem::RandomRange(float a, float maxOrNegative) {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    if (maxOrNegative < 0.f) return a;
    const float u = static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
    return a + (maxOrNegative - a) * u;
}

void ParticleSystem::OnEnable() {
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
}

void ParticleSystem::Start() {
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    if (playOnAwake && !playing_) Play();
}

void ParticleSystem::Play() {
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    playing_ = true;
    time_ = 0;
    emitDebt_ = 0;
    nextBurst_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Spawn(const Vec3& origin, float baseDegrees, float directionDegrees) {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    const float angle =
        (directionDegrees + RandomRange(-spreadDegrees * 0.5f, spreadDegrees * 0.5f)) * kDeg2Rad;
    const float speed = RandomRange(startSpeed, startSpeedMax);
    Particle p;
    p.position = origin;
    if (shapeBox.x > 0.f || shapeBox.y > 0.f) {
        const float ox = RandomRange(-0.5f * shapeBox.x, 0.5f * shapeBox.x);
        const float oy = RandomRange(-0.5f * shapeBox.y, 0.5f * shapeBox.y);
        // In world space the box turns with the object (baseDegrees is its angle).
        const float r = worldSpace ? baseDegrees * kDeg2Rad : 0.f;
        const float c = std::cos(r), s = std::sin(r);
        p.position += Vec3{ox * c - oy * s, ox * s + oy * c, 0};
    }
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
    p.age = 0;
    p.lifetime = std::max(1e-4f, RandomRange(startLifetime, startLifetimeMax));
    p.size = RandomRange(startSize, startSizeMax);
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    const Transform& t = transform();
    const Vec3 origin = worldSpace ? t.position() : Vec3{};
    const float base = worldSpace ? t.rotation().ZDegrees() : 0.f;
    const float direction = base + directionDegrees;
    for (int i = 0; i < count; ++i) Spawn(origin, base, direction);
}

// A moving emitter's particles of one frame are spread along the way it came (and aged by
// how long ago it passed there), so a fast rocket leaves a plume, not a row of clumps.
void ParticleSystem::EmitAlongPath(int count, float dt) {
    const Vec3 now = transform().position();
    if (!worldSpace || !hasLastPosition_) {
        Emit(count);
    } else {
        const size_t first = particles_.size();
        Emit(count);
        const size_t made = particles_.size() - first;
        for (size_t i = 0; i < made; ++i) {
            const float back = 1.f - (static_cast<float>(i) + 1.f) / static_cast<float>(made);
            Particle& p = particles_[first + i];
            p.position += (lastPosition_ - now) * back;
            const float age = back * dt;
            p.position += p.velocity * age;
            p.age = std::min(age, p.lifetime * 0.99f);
        }
    }
}

void ParticleSystem::LateUpdate() {
    lastPosition_ = transform().position();
    hasLastPosition_ = true;
}

void ParticleSystem::Update() {
    const float dt = Time::deltaTime;
    if (dt <= 0.f) return;

    // Age and move the live particles; the dead leave by swapping with the last one.
    const float dragFactor = drag > 0.f ? std::max(0.f, 1.f - drag * dt) : 1.f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.velocity = p.velocity * dragFactor;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!playing_) return;
    // Bursts fire when the loop's clock passes their time; [from, to) per stretch.
    auto fireBursts = [this](float from, float to) {
        for (const Burst& b : bursts)
            if (b.time >= from && b.time < to) Emit(b.count);
    };
    float end = time_ + dt;
    const bool wraps = duration > 0.f && end >= duration;
    if (emitting_) {
        emitDebt_ += std::max(0.f, rateOverTime) * dt;
        const int n = static_cast<int>(emitDebt_);
        if (n > 0) {
            emitDebt_ -= static_cast<float>(n);
            EmitAlongPath(n, dt);
        }
        fireBursts(time_, wraps ? duration : end);
    }
    if (wraps) {
        if (loop) {
            end = std::fmod(end, duration);
            if (emitting_) fireBursts(0.f, end);
        } else {
            playing_ = false;
        }
    }
    time_ = end;
}

}  // namespace vm
