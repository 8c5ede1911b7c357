/*
 * Makes a clip's samples, and keeps one process-wide list of clips. BakeSome and BakeAll both take
 * the clip's bake_ mutex and hand the work to BakeLocked, which appends frames and then publishes
 * the new count through ready_. Readers take no lock: they load that count and read only frames
 * below it. The list has a separate mutex.
 */
#include "AudioClip.h"

#include <algorithm>
#include <cmath>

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
                     GeneratorFactory make, float compactRange)
    : name_(std::move(name)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(frames),
      loopable_(loopable),
      make_(std::move(make)),
      range_(std::max(0.f, compactRange)) {}

AudioClip::AudioClip(std::string name, int channels, std::vector<float> data, bool loopable)
    : name_(std::move(name)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(data.size() / static_cast<size_t>(std::clamp(channels, 1, 2))),
      loopable_(loopable),
      data_(std::move(data)) {
    // Whole frames only: 7 stereo samples give 3 frames, and the resize to 8 leaves the seventh to
    // be overwritten by the guard frame.
    data_.resize((frames_ + 1) * channels_);
    for (int c = 0; c < channels_; ++c)
        data_[frames_ * channels_ + c] = loopable_ && frames_ ? data_[c] : 0.f;
    ready_.store(frames_, std::memory_order_release);
}

// The caller must hold bake_, which guards the buffers, gen_ and chunk_.
void AudioClip::BakeLocked(size_t maxFrames) {
    size_t done = ready_.load(std::memory_order_relaxed);
    if (done >= frames_) return;
    const size_t total = (frames_ + 1) * channels_;
    if (data_.empty() && data16_.empty()) {
        // Allocated here, not at construction: a clip nobody plays costs no memory.
        if (compact())
            data16_.assign(total, 0);
        else
            data_.assign(total, 0.f);
        if (make_) gen_ = make_();
    }
    const size_t n = std::min(maxFrames, frames_ - done);
    if (compact()) {
        // Zeroed first, so without a generator the chunk packs to silence.
        chunk_.assign(n * channels_, 0.f);
        if (gen_) gen_(chunk_.data(), n);
        // With a range of 2, 0.5 is stored as 8192, and 3 is clamped to 32767.
        const float k = 32767.f / range_;
        int16_t* out = data16_.data() + done * channels_;
        for (size_t i = 0; i < chunk_.size(); ++i)
            out[i] =
                static_cast<int16_t>(std::lround(std::clamp(chunk_[i] * k, -32767.f, 32767.f)));
    } else if (gen_) {
        gen_(data_.data() + done * channels_, n);
    }
    done += n;
    // The guard frame must be in place before the final count is stored, because the mixer reads
    // it once ready equals frames_.
    if (done == frames_) {
        for (int c = 0; c < channels_; ++c) {
            const size_t g = frames_ * channels_ + c;
            if (compact())
                data16_[g] = loopable_ && frames_ ? data16_[c] : 0;
            else
                data_[g] = loopable_ && frames_ ? data_[c] : 0.f;
        }
        gen_ = nullptr;  // its buffers are no longer needed
        chunk_ = {};
    }
    // Release pairs with the acquire in readyFrames(), so a reader that sees the count also sees
    // the samples.
    ready_.store(done, std::memory_order_release);
}

bool AudioClip::BakeSome(size_t maxFrames) {
    // If another thread holds the lock, this makes nothing and does not wait.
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
    // Returns a copy, so callers walk it without the lock.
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
