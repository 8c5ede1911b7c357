#include "AudioSystem.h"

#include <SDL2/SDL.h>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../core/Log.h"
#include "../core/Time.h"
#include "AudioSource.h"

namespace vm {

namespace {
AudioSystem* g_current = nullptr;
constexpr size_t kBakeChunk = AudioClip::kRate / 2;
// Without threads (a browser build without them) the clips are made on the main thread,
// a twentieth of a second of sound each frame: three times as fast as it plays, and no
// long frame.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorker = false;
#else
constexpr bool kWorker = true;
#endif
constexpr size_t kFrameChunk = AudioClip::kRate / 20;
constexpr size_t kRingFloats = size_t(AudioClip::kRate) * 4 * AudioEngine::kChannels;  // 4 s

// On Linux SDL reaches ALSA through libasound, which prints several lines of its own to
// stderr when there is no sound card. We say that once ourselves, so its printer is
// silenced (in the same library instance SDL loads) before SDL tries it.
#if defined(__linux__) && !defined(__ANDROID__)
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif
void QuietAlsa() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using Setter = int (*)(Handler);
        if (auto set = reinterpret_cast<Setter>(dlsym(lib, "snd_lib_error_set_handler")))
            set(&SilentAlsaError);
    }
#endif
}
}  // namespace

AudioSystem::AudioSystem()
    : engine_(std::make_unique<AudioEngine>()), used_(AudioEngine::kMaxVoices, 0) {
    g_current = this;
    // Sources that outlived an earlier system (none in a normal run) start unassigned.
    for (AudioSource* s : AudioSource::all()) s->slot = -1;
}

AudioSystem::~AudioSystem() {
    if (opener_) {
        SDL_WaitThread(opener_, nullptr);
        if (openedDevice_) SDL_CloseAudioDevice(openedDevice_);  // opened, never started
    }
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback under way
    stop_.store(true);
    if (baker_.joinable()) baker_.join();
    if (stream_) FinishStream();
    if (g_current == this) g_current = nullptr;
}

AudioSystem* AudioSystem::Current() {
    return g_current;
}

void AudioSystem::ReleaseSlot(int slot) {
    if (g_current && slot >= 0 && slot < AudioEngine::kMaxVoices) g_current->used_[slot] = 0;
}

uint32_t AudioSystem::OpenPaused(std::string& why) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioEngine::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioEngine::kChannels;
    want.samples = 512;  // about 11 ms
    want.callback = &AudioSystem::DeviceCallback;
    want.userdata = this;
    // No changes allowed: SDL converts if the hardware wants another format.
    const uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) why = SDL_GetError();
    openedSamples_ = have.samples;
    return device;
}

bool AudioSystem::Start(uint32_t device, const std::string& why) {
    static bool said = false;
    if (!device) {
        if (!said) Log::Warning("no sound device (" + why + "): playing silent");
        said = true;
        return false;
    }
    device_ = device;
    stop_.store(false);
    if (kWorker) baker_ = std::thread([this] { BakeLoop(); });
    SDL_PauseAudioDevice(device_, 0);
    Log::Debug("sound device open: 48000 Hz stereo, " + std::to_string(openedSamples_) +
               " frames a buffer");
    return true;
}

bool AudioSystem::OpenDevice() {
    TakeOpened();
    if (device_) return true;
    std::string why;
    const uint32_t device = OpenPaused(why);
    return Start(device, why);
}

void AudioSystem::OpenDeviceInBackground() {
    if (device_ || opener_) return;
    if (kWorker) {
        opener_ = SDL_CreateThread(
            [](void* self) {
                auto* a = static_cast<AudioSystem*>(self);
                a->openedDevice_ = a->OpenPaused(a->openedWhy_);
                a->opened_.store(true, std::memory_order_release);
                return 0;
            },
            "sound device", this);
    }
    if (!opener_) OpenDevice();
}

void AudioSystem::TakeOpened() {
    if (!opener_) return;
    SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
    const uint32_t device = openedDevice_;
    openedDevice_ = 0;
    Start(device, openedWhy_);
}

void AudioSystem::DeviceCallback(void* user, unsigned char* stream, int len) {
    auto* self = static_cast<AudioSystem*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = static_cast<size_t>(len) / (sizeof(float) * AudioEngine::kChannels);
    self->engine_->Mix(out, frames);
    if (!self->deviceCapture_.load(std::memory_order_acquire)) return;
    // Single producer: only this thread moves the head.
    const size_t n = frames * AudioEngine::kChannels;
    const size_t head = self->ringHead_.load(std::memory_order_relaxed);
    const size_t tail = self->ringTail_.load(std::memory_order_acquire);
    if (kRingFloats - (head - tail) < n) return;  // the main thread stalled: drop this buffer
    for (size_t i = 0; i < n; ++i) self->ring_[(head + i) % kRingFloats] = out[i];
    self->ringHead_.store(head + n, std::memory_order_release);
}

bool AudioSystem::BakeNext(size_t frames) {
    // Once everything is made, nothing is looked at again until another clip appears.
    const size_t count = AudioClip::RegisteredCount();
    if (count == madeCount_) return false;
    // Wanted clips first (someone plays them; one made when heard once it is heard), then
    // the rest that are made ahead in the order they were made, a chunk at a time, so music
    // can start before it is finished.
    std::shared_ptr<AudioClip> next;
    bool allMade = true;
    for (const auto& c : AudioClip::Registered()) {
        if (c->ready()) continue;
        allMade = false;
        if (c->due()) {
            next = c;
            break;
        }
        if (!next && c->madeAhead()) next = c;
    }
    if (!next) {
        if (allMade) madeCount_ = count;  // clips made when played are looked at again
        return false;
    }
    next->BakeSome(frames);
    return true;
}

void AudioSystem::BakeLoop() {
    while (!stop_.load()) {
        if (!BakeNext(kBakeChunk)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void AudioSystem::StartCapture() {
    capturing_ = true;
    offlineFrames_ = 0;
    if (device_) {
        ring_.assign(kRingFloats, 0.f);
        deviceCapture_.store(true, std::memory_order_release);
    }
}

void AudioSystem::DrainRing() {
    const size_t head = ringHead_.load(std::memory_order_acquire);
    size_t tail = ringTail_.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) capture_.push_back(ring_[tail % kRingFloats]);
    ringTail_.store(tail, std::memory_order_release);
}

const std::vector<float>& AudioSystem::captured() {
    if (device_ && deviceCapture_.load()) DrainRing();
    return capture_;
}

void AudioSystem::ClearCapture() {
    captured();
    capture_.clear();
}

namespace {
void PutU32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void PutU16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
// A 16-bit stereo WAV header for `bytes` bytes of samples.
void PutHeader(std::FILE* f, uint32_t bytes) {
    std::fwrite("RIFF", 1, 4, f);
    PutU32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    PutU16(f, 1);  // PCM
    PutU16(f, AudioEngine::kChannels);
    PutU32(f, AudioEngine::kRate);
    PutU32(f, AudioEngine::kRate * AudioEngine::kChannels * 2);
    PutU16(f, AudioEngine::kChannels * 2);
    PutU16(f, 16);
    std::fwrite("data", 1, 4, f);
    PutU32(f, bytes);
}
// Appends samples as 16-bit; false when the write fails.
bool PutSamples(std::FILE* f, const float* s, size_t n) {
    unsigned char buf[4096];
    size_t used = 0;
    bool ok = true;
    for (size_t i = 0; i < n; ++i) {
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.f, 1.f) * 32767.f));
        buf[used++] = static_cast<unsigned char>(v & 0xff);
        buf[used++] = static_cast<unsigned char>((v >> 8) & 0xff);
        if (used == sizeof buf || i + 1 == n) {
            ok = std::fwrite(buf, 1, used, f) == used && ok;
            used = 0;
        }
    }
    return ok;
}
}  // namespace

bool AudioSystem::WriteCapture(const std::string& path) {
    const std::vector<float>& s = captured();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    PutHeader(f, static_cast<uint32_t>(s.size() * 2));
    const bool ok = PutSamples(f, s.data(), s.size());
    return std::fclose(f) == 0 && ok;
}

bool AudioSystem::StreamCaptureTo(const std::string& path) {
    stream_ = std::fopen(path.c_str(), "wb");
    if (!stream_) return false;
    PutHeader(stream_, 0);  // sizes are written at the end
    streamOk_ = true;
    streamed_ = 0;
    StartCapture();
    return true;
}

void AudioSystem::FlushStream() {
    if (!stream_) return;
    const std::vector<float>& s = captured();
    streamOk_ = PutSamples(stream_, s.data(), s.size()) && streamOk_;
    streamed_ += s.size();
    capture_.clear();
}

bool AudioSystem::FinishStream() {
    if (!stream_) return false;
    FlushStream();
    const auto bytes = static_cast<uint32_t>(streamed_ * 2);
    bool ok = streamOk_ && std::fseek(stream_, 0, SEEK_SET) == 0;
    if (ok) PutHeader(stream_, bytes);
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    return ok;
}

void AudioSystem::Publish() {
    VoiceParams* v = engine_->BackSnapshot();
    int count = 0;
    for (int i = 0; i < AudioEngine::kMaxVoices; ++i) {
        if (used_[i]) count = i + 1;
        v[i] = VoiceParams{};
    }
    for (AudioSource* s : AudioSource::all()) {
        if (!s->playing() || !s->clip) {
            if (s->slot >= 0) {  // at rest: the voice ramps out
                v[s->slot].clip = s->clip.get();
                v[s->slot].serial = s->playSerial();
            }
            continue;
        }
        if (s->slot < 0) {
            for (int i = 0; i < AudioEngine::kMaxVoices; ++i) {
                if (!used_[i]) {
                    used_[i] = 1;
                    s->slot = i;
                    break;
                }
            }
            if (s->slot < 0) {
                if (!saidFull_) Log::Warning("too many sounds at once; some stay silent");
                saidFull_ = true;
                continue;
            }
            count = std::max(count, s->slot + 1);
        }
        VoiceParams& p = v[s->slot];
        p.clip = s->clip.get();
        p.serial = s->playSerial();
        p.playing = true;
        p.loop = s->loop;
        p.gain = std::clamp(s->volume, 0.f, 1.f) * s->output.Gain();
        p.pitch = s->pitch;
        if (p.gain > AudioClip::kHeardGain) s->clip->MarkHeard();
    }
    engine_->Publish(count);
}

void AudioSystem::RenderOffline(size_t frames) {
    if (device_) return;
    // Make what is playing first, so the capture never depends on a worker's pace.
    for (AudioSource* s : AudioSource::all())
        if (s->playing() && s->clip) s->clip->BakeAll();
    constexpr size_t chunk = 1024;
    scratch_.resize(chunk * AudioEngine::kChannels);
    while (frames > 0) {
        const size_t n = std::min(frames, chunk);
        engine_->Mix(scratch_.data(), n);
        capture_.insert(capture_.end(), scratch_.begin(), scratch_.begin() + n * 2);
        frames -= n;
    }
}

AudioSystem::Meter AudioSystem::MeterOf(const AudioSource& s) const {
    Meter m;
    m.frames = engine_->FramesMixed();
    if (s.slot >= 0) m.energy = engine_->VoiceEnergy(s.slot);
    return m;
}

double AudioSystem::Rms(const Meter& from, const Meter& to) {
    if (to.frames <= from.frames) return 0;
    return std::sqrt(std::max(0.0, to.energy - from.energy) / double(to.frames - from.frames));
}

void AudioSystem::EndFrame() {
    if (opened_.exchange(false, std::memory_order_acquire)) TakeOpened();
    Publish();
    if (device_) {
        if (!kWorker) BakeNext(kFrameChunk);
        if (capturing_) DrainRing();
    } else if (capturing_) {
        offlineFrames_ += Time::unscaledDeltaTime * AudioEngine::kRate;
        const auto n = static_cast<size_t>(offlineFrames_);
        offlineFrames_ -= static_cast<double>(n);
        RenderOffline(n);
    }
    // A file capture goes out about once a second, so a long run keeps little in memory.
    if (stream_ && capture_.size() >= size_t(AudioEngine::kRate) * AudioEngine::kChannels)
        FlushStream();
}

AudioSystem& AttachAudio(Scene& scene, bool openDevice, const std::string& captureTo) {
    auto* a = scene.EmplaceSystem<AudioSystem>();
    // A capture starts from a device that is already there; otherwise the device may come
    // up while the scene is built and the first frame drawn.
    if (openDevice && captureTo.empty())
        a->OpenDeviceInBackground();
    else if (openDevice)
        a->OpenDevice();
    if (!captureTo.empty() && !a->StreamCaptureTo(captureTo))
        Log::Error("--audio-out " + captureTo + ": cannot be written");
    return *a;
}

void FinishAudio(const std::string& captureTo) {
    AudioSystem* a = AudioSystem::Current();
    if (!a || captureTo.empty() || !a->streaming()) return;
    if (!a->FinishStream()) Log::Error("--audio-out " + captureTo + ": not written");
}

}  // namespace vm
