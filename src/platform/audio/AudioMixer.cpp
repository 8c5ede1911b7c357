/*
 * Holds parameters and groups in two vectors linked by index. Entries are only appended, so the
 * indexes kept in groups and routes stay valid. GroupGain reads the parameters afresh on each
 * call, so a SetFloat shows in the next gain asked for.
 */
#include "AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace vm {

float AudioMixerGroup::Gain() const {
    return *this ? mixer->GroupGain(index) : 1.f;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name) {
    // The constructor is private, so make_shared cannot call it.
    return std::shared_ptr<AudioMixer>(new AudioMixer(std::move(name)));
}

float AudioMixer::DbToGain(float db) {
    // -20 dB gives 0.1; the -80 dB floor gives 0.0001, not zero.
    return std::pow(10.f, db / 20.f);
}

int AudioMixer::ParamIndex(std::string_view name) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return static_cast<int>(i);
    return -1;
}

void AudioMixer::AddParameter(std::string name, float db) {
    // A name already present keeps its current value.
    if (ParamIndex(name) >= 0) return;
    params_.push_back({std::move(name), std::clamp(db, kMinDb, kMaxDb)});
}

AudioMixerGroup AudioMixer::AddGroup(std::string name, std::string_view parent,
                                     std::string_view volume) {
    int p = -1;
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == parent) p = static_cast<int>(i);
    // Add the parameter before the group: the name is resolved here once, and an unknown one gives
    // -1, which leaves the level unscaled.
    groups_.push_back({std::move(name), p, volume.empty() ? -1 : ParamIndex(volume)});
    return {shared_from_this(), static_cast<int>(groups_.size()) - 1};
}

AudioMixerGroup AudioMixer::FindGroup(std::string_view name) {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return {shared_from_this(), static_cast<int>(i)};
    return {};
}

bool AudioMixer::SetFloat(std::string_view name, float db) {
    const int i = ParamIndex(name);
    // NaN is refused here because clamp would let it through.
    if (i < 0 || std::isnan(db)) return false;
    params_[i].db = std::clamp(db, kMinDb, kMaxDb);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& db) const {
    const int i = ParamIndex(name);
    if (i < 0) return false;
    db = params_[i].db;
    return true;
}

float AudioMixer::GetFloat(std::string_view name) const {
    float v = 0;
    GetFloat(name, v);
    return v;
}

float AudioMixer::GroupGain(int index) const {
    // A group at -14 dB under a root at -6 dB sums to -20 dB, a gain of 0.1. An index out of range
    // gives 1.
    float db = 0;
    // Decibels add along the path to the root; a cycle cannot form (parents come first).
    for (int g = index; g >= 0 && g < static_cast<int>(groups_.size()); g = groups_[g].parent)
        if (groups_[g].param >= 0) db += params_[groups_[g].param].db;
    return DbToGain(db);
}

}  // namespace vm
