#pragma once
// Sample data of one sound: interleaved float frames at the mixer's rate (48 kHz), one or
// two channels. A clip is made by a generator that writes its frames in order, chunk by
// chunk, so it can be made lazily: on a worker thread while the game runs (the mixer plays
// what is ready and waits at the edge), or all at once where determinism matters (headless
// capture, tests). Clips are never freed while the program runs, so the mixer thread may
// keep plain pointers to them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class AudioClip {
  public:
    static constexpr int kRate = 48000;
    // Writes the next `frames` frames (interleaved) and keeps its own position.
    using Generator = std::function<void(float* out, size_t frames)>;
    using GeneratorFactory = std::function<Generator()>;

    // `loopable` makes the frame after the last one read as the first (seamless loops);
    // otherwise it reads as silence. With a `compactRange` above 0 the clip keeps 16-bit
    // samples spanning -range..range instead of floats: half the memory, for long music.
    AudioClip(std::string name, int channels, size_t frames, bool loopable, GeneratorFactory make,
              float compactRange = 0.f);
    // A clip from finished data (tests, tools).
    AudioClip(std::string name, int channels, std::vector<float> data, bool loopable);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    size_t frames() const { return frames_; }
    float length() const { return static_cast<float>(frames_) / kRate; }
    bool loopable() const { return loopable_; }

    // Frames ready to read, from the first; the data pointer is valid once this is > 0.
    size_t readyFrames() const { return ready_.load(std::memory_order_acquire); }
    bool ready() const { return readyFrames() == frames_; }
    // frames() + 1 frames; the last is the guard frame read by interpolation. Float clips
    // have data(), compact ones data16() (times scale()).
    bool compact() const { return range_ > 0.f; }
    const float* data() const { return data_.data(); }
    const int16_t* data16() const { return data16_.data(); }
    float scale() const { return range_ / 32767.f; }
    // One sample as a float, either way (made frames only).
    float Sample(size_t frame, int channel) const {
        const size_t i = frame * channels_ + channel;
        return compact() ? data16_[i] * scale() : data_[i];
    }

    // Makes up to maxFrames more frames unless another thread is making this clip now.
    // Returns true while frames remain to be made.
    bool BakeSome(size_t maxFrames);
    // Makes every remaining frame (waits for another thread that is making it).
    void BakeAll();
    // Set when a source has played the clip: the worker makes wanted clips first.
    void MarkWanted() { wanted_.store(true, std::memory_order_relaxed); }
    bool wanted() const { return wanted_.load(std::memory_order_relaxed); }
    // Whether the worker makes the clip ahead, before anything plays it (the default), or
    // only once it is heard: for long music that plays unheard on the first screen (its
    // mixer turned down) and would hold its memory from the start. Such a clip starts from
    // its first chunk while the rest is made, faster than it plays.
    void SetMadeWhenHeard() { ahead_.store(false, std::memory_order_relaxed); }
    bool madeAhead() const { return ahead_.load(std::memory_order_relaxed); }
    // Set when a source plays the clip at a gain above kHeardGain (about -30 dB: quieter
    // than that, under the other music, it is not heard).
    static constexpr float kHeardGain = 0.03f;
    void MarkHeard() { heard_.store(true, std::memory_order_relaxed); }
    bool heard() const { return heard_.load(std::memory_order_relaxed); }
    // Whether the worker should make it now.
    bool due() const { return wanted() && (madeAhead() || heard()); }

    // Every clip made so far, in the order made (the baking worker walks this).
    static std::vector<std::shared_ptr<AudioClip>> Registered();
    static size_t RegisteredCount();
    static std::shared_ptr<AudioClip> Register(std::shared_ptr<AudioClip> clip);

  private:
    void BakeLocked(size_t maxFrames);
    std::string name_;
    int channels_;
    size_t frames_;
    bool loopable_;
    GeneratorFactory make_;
    Generator gen_;
    std::vector<float> data_;
    std::vector<int16_t> data16_;
    std::vector<float> chunk_;  // compact clips: what the generator writes, before packing
    float range_ = 0.f;
    std::mutex bake_;
    std::atomic<size_t> ready_{0};
    std::atomic<bool> wanted_{false};
    std::atomic<bool> ahead_{true};
    std::atomic<bool> heard_{false};
};

}  // namespace vm
