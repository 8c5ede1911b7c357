#include "AudioClip.h"

#include <algorithm>

namespace vm {

namespace {
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::shared_ptr<AudioClip>>& RegistryList() {
    static std::vector<std::shared_ptr<AudioClip>> list;
    return list;
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, size_t frames, bool loopable,
                     GeneratorFactory make)
    : name_(std::move(name)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(frames),
      loopable_(loopable),
      make_(std::move(make)) {}

AudioClip::AudioClip(std::string name, int channels, std::vector<float> data, bool loopable)
    : name_(std::move(name)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(data.size() / static_cast<size_t>(std::clamp(channels, 1, 2))),
      loopable_(loopable),
      data_(std::move(data)) {
    data_.resize((frames_ + 1) * channels_);
    for (int c = 0; c < channels_; ++c)
        data_[frames_ * channels_ + c] = loopable_ && frames_ ? data_[c] : 0.f;
    ready_.store(frames_, std::memory_order_release);
}

void AudioClip::BakeLocked(size_t maxFrames) {
    size_t done = ready_.load(std::memory_order_relaxed);
    if (done >= frames_) return;
    if (data_.empty()) {
        // Allocated here, not at construction: a clip nobody plays costs no memory.
        data_.assign((frames_ + 1) * channels_, 0.f);
        if (make_) gen_ = make_();
    }
    const size_t n = std::min(maxFrames, frames_ - done);
    if (gen_) gen_(data_.data() + done * channels_, n);
    done += n;
    if (done == frames_) {
        for (int c = 0; c < channels_; ++c)
            data_[frames_ * channels_ + c] = loopable_ && frames_ ? data_[c] : 0.f;
        gen_ = nullptr;  // its buffers are no longer needed
    }
    ready_.store(done, std::memory_order_release);
}

bool AudioClip::BakeSome(size_t maxFrames) {
    std::unique_lock lock(bake_, std::try_to_lock);
    if (lock.owns_lock()) BakeLocked(maxFrames);
    return !ready();
}

void AudioClip::BakeAll() {
    if (ready()) return;
    std::lock_guard lock(bake_);
    while (!ready()) BakeLocked(frames_);
}

std::vector<std::shared_ptr<AudioClip>> AudioClip::Registered() {
    std::lock_guard lock(RegistryMutex());
    return RegistryList();
}

size_t AudioClip::RegisteredCount() {
    std::lock_guard lock(RegistryMutex());
    return RegistryList().size();
}

std::shared_ptr<AudioClip> AudioClip::Register(std::shared_ptr<AudioClip> clip) {
    std::lock_guard lock(RegistryMutex());
    RegistryList().push_back(clip);
    return clip;
}

}  // namespace vm
