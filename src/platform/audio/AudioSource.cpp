#include "AudioSource.h"

#include <algorithm>
#include <cmath>

#include "../core/Time.h"
#include "AudioSystem.h"

namespace vm {

namespace {
std::vector<AudioSource*>& Live() {
    static std::vector<AudioSource*> v;
    return v;
}
uint32_t g_nextSerial = 1;
// A one-shot counts as playing this much longer than its clip on the main thread, so the
// mixer, which runs a little behind, ends it itself rather than cutting its last frames.
constexpr double kEndGrace = 0.1;
}  // namespace

const std::vector<AudioSource*>& AudioSource::all() {
    return Live();
}

AudioSource::~AudioSource() {
    auto& v = Live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (slot >= 0) AudioSystem::ReleaseSlot(slot);
}

void AudioSource::Awake() {
    Live().push_back(this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && !playedOnAwake_) {
        playedOnAwake_ = true;
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Play() {
    playing_ = true;
    played_ = 0;
    serial_ = g_nextSerial++;
    if (serial_ == 0) serial_ = g_nextSerial++;
    if (clip) clip->MarkWanted();
}

void AudioSource::Stop() {
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop || !clip) return true;
    return played_ < clip->length();
}

float AudioSource::time() const {
    if (!clip || clip->length() <= 0) return 0;
    if (loop) return static_cast<float>(std::fmod(played_, clip->length()));
    return static_cast<float>(std::min<double>(played_, clip->length()));
}

void AudioSource::Update() {
    if (!playing_) return;
    played_ += Time::unscaledDeltaTime * std::clamp(pitch, 0.1f, 4.f);
    if (!loop && clip && played_ >= clip->length() + kEndGrace) playing_ = false;
}

}  // namespace vm
