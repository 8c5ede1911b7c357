// The two pieces of music: a note list per piece, rendered by a small synthesiser with a
// handful of instruments, a reverb and an echo. Each piece is a seamless loop.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "atmosphere/SoundClips.h"
#include "platform/audio/Synth.h"

namespace vm {

namespace {

using namespace synth;

// Each value picks a case in MixOf, TailOf and RenderVoice, so a new one needs an entry in all
// three; without one MixOf falls back to a gain of 0, which is silence. FeelOf has a default that
// plays exactly on the grid.
enum class Inst {
    Pad,
    Keys,
    Bell,
    Flute,
    SoftBass,
    Pluck,
    Bass,
    Lead,
    Kick,
    SoftKick,
    Snare,
    Clap,
    Hat,
    OpenHat,
    Shaker,
    Rim,
    Crash,
};

// The gain multiplies the note's velocity. The reverb and echo values are the share of the voice
// sent to those effects, taken before panning and ducking.
struct InstMix {
    float gain, pan, reverb, echo;
    bool ducked;  // pushed down by the kick (the pumping of dance music)
};

InstMix MixOf(Inst i) {
    switch (i) {
        case Inst::Pad:
            return {0.05f, 0.f, 0.35f, 0.f, true};
        case Inst::Keys:
            return {0.21f, -0.25f, 0.3f, 0.12f, false};
        case Inst::Bell:
            return {0.09f, 0.35f, 0.45f, 0.25f, false};
        case Inst::Flute:
            return {0.20f, 0.1f, 0.3f, 0.15f, false};
        case Inst::SoftBass:
            return {0.26f, 0.f, 0.05f, 0.f, false};
        case Inst::Pluck:
            return {0.15f, 0.3f, 0.2f, 0.25f, true};
        case Inst::Bass:
            return {0.6f, 0.f, 0.02f, 0.f, true};
        case Inst::Lead:
            return {0.16f, -0.1f, 0.25f, 0.22f, false};
        case Inst::Kick:
            return {0.65f, 0.f, 0.02f, 0.f, false};
        case Inst::SoftKick:
            return {0.45f, 0.f, 0.06f, 0.f, false};
        case Inst::Snare:
            return {0.6f, 0.05f, 0.18f, 0.f, false};
        case Inst::Clap:
            return {0.9f, -0.05f, 0.2f, 0.f, false};
        case Inst::Hat:
            return {0.3f, 0.3f, 0.05f, 0.f, false};
        case Inst::OpenHat:
            return {0.22f, -0.3f, 0.08f, 0.f, false};
        case Inst::Shaker:
            return {0.1f, -0.35f, 0.1f, 0.f, false};
        case Inst::Rim:
            return {0.2f, 0.2f, 0.25f, 0.f, false};
        case Inst::Crash:
            return {0.16f, 0.15f, 0.2f, 0.f, false};
    }
    return {0, 0, 0, 0, false};
}

// How long a note sounds after its gate closes, in seconds.
float TailOf(Inst i) {
    // The renderer adds this to the gate to find where a voice ends, and RenderVoice uses it again
    // as the release time, so the two stay in step. For the bell and the drums, which do not shape
    // their sound by the gate, it sets where the decay is cut.
    switch (i) {
        case Inst::Pad:
            return 1.4f;
        case Inst::Keys:
            return 0.6f;
        case Inst::Bell:
            return 3.f;
        case Inst::Flute:
            return 0.35f;
        case Inst::SoftBass:
            return 0.2f;
        case Inst::Pluck:
            return 0.25f;
        case Inst::Bass:
            return 0.05f;
        case Inst::Lead:
            return 0.2f;
        case Inst::Kick:
            return 0.45f;
        case Inst::SoftKick:
            return 0.5f;
        case Inst::Snare:
            return 0.35f;
        case Inst::Clap:
            return 0.4f;
        case Inst::Hat:
            return 0.08f;
        case Inst::OpenHat:
            return 0.5f;
        case Inst::Shaker:
            return 0.12f;
        case Inst::Rim:
            return 0.1f;
        case Inst::Crash:
            return 3.5f;
    }
    return 0.1f;
}

// How loosely an instrument is played: timing (seconds either way), loudness (fraction
// either way) and how far its notes spread across the stereo field. The kick, the clap and
// the bass stay tight: they are the grid.
struct Feel {
    // Each is scaled by a hash of the note's index, so a song is played the same way every time it
    // is rendered.
    float timing, velocity, spread;
};

Feel FeelOf(Inst i) {
    switch (i) {
        case Inst::Pad:
            return {0.006f, 0.05f, 0.45f};
        case Inst::Keys:
            return {0.006f, 0.12f, 0.3f};
        case Inst::Bell:
            return {0.004f, 0.1f, 0.5f};
        case Inst::Flute:
            return {0.008f, 0.08f, 0.f};
        case Inst::Lead:
            return {0.004f, 0.06f, 0.f};
        case Inst::Pluck:
            return {0.002f, 0.1f, 0.35f};
        case Inst::Hat:
        case Inst::OpenHat:
        case Inst::Shaker:
            return {0.003f, 0.15f, 0.1f};
        case Inst::Rim:
            return {0.004f, 0.1f, 0.f};
        default:
            return {0.f, 0.f, 0.f};
    }
}

// The place in the song's list does not decide when a note plays, but it does seed the note's
// small variations, so reordering the list changes the feel slightly.
struct Note {
    // Counted from the start of the song, four to a bar.
    double beat;
    double len;  // beats the gate stays open
    float midi;
    float vel;
    Inst inst;
};

// Note times and the echo are in beats and become frames or seconds only in SongRenderer. A new
// bpm therefore rescales them, but not the tails and envelopes, which are in seconds.
struct Song {
    float bpm;
    int bars;
    float master;
    float room;
    double echoBeats;
    float echoFeedback;
    // The share of the ducked sound taken away at the peak of a kick; 0 turns ducking off.
    float duckDepth;
    std::vector<Note> notes;
    // A bar has four beats. SongClip and SongRenderer both take the loop length from this.
    double Beats() const { return bars * 4.0; }
};

// Turns a name into a MIDI number: A4 gives 12 * (4 + 1) + 9 = 69 and C#5 gives 73. The name must
// start with a capital A to G, which indexes the table directly, and end in an octave number, or
// std::stoi throws.
int NoteNumber(const std::string& s) {
    static const int pcs[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pc = pcs[s[0] - 'A'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#')
        ++pc, ++i;
    else if (i < s.size() && s[i] == 'b')
        --pc, ++i;
    return 12 * (std::stoi(s.substr(i)) + 1) + pc;
}

// "A4:1 r:0.5 C#5:0.5" from a bar onward: names with octaves, durations in beats.
void AddMelody(Song& song, int bar, const std::string& line, Inst inst, float vel,
               float legato = 0.92f) {
    // The cursor starts on the bar line and moves on by each token's duration, so the durations
    // must add up to four beats a bar for later bars to stay aligned.
    double beat = bar * 4.0;
    size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && line[p] == ' ') ++p;
        if (p >= line.size()) break;
        size_t e = line.find(' ', p);
        if (e == std::string::npos) e = line.size();
        const std::string tok = line.substr(p, e - p);
        p = e;
        const size_t colon = tok.find(':');
        // A token needs its colon. Without one, npos + 1 wraps to 0, and std::stod gets the note
        // name and throws.
        const double len = std::stod(tok.substr(colon + 1));
        const std::string name = tok.substr(0, colon);
        // A rest adds no note but still moves the cursor. Legato shortens the gate, not the step,
        // so a one-beat note at 0.92 leaves 0.08 beat before the next.
        if (name != "r")
            song.notes.push_back({beat, len * legato, float(NoteNumber(name)), vel, inst});
        beat += len;
    }
}

void AddChord(Song& song, double beat, double len, const std::vector<std::string>& names, Inst inst,
              float vel) {
    // The notes share one start here, but each has its own index, so the renderer shifts them
    // slightly apart like fingers on a keyboard.
    for (const auto& n : names) song.notes.push_back({beat, len, float(NoteNumber(n)), vel, inst});
}

void AddDrum(Song& song, double beat, Inst inst, float vel) {
    // The drum voices read neither pitch nor gate, so 60 only fills its field and 0.1 beat merely
    // lengthens the voice a little.
    song.notes.push_back({beat, 0.1, 60.f, vel, inst});
}

// --- the synthesiser -----------------------------------------------------------------

class SongRenderer {
  public:
    // Keeps a reference to the song, which must outlive the renderer. The echo time goes from
    // beats to seconds here: 0.75 beat at 128 beats a minute is about 0.35 s.
    explicit SongRenderer(const Song& song)
        : song_(song),
          reverb_(song.room, 0.35f),
          echo_(static_cast<float>(song.echoBeats * 60.0 / song.bpm), song.echoFeedback, 3500.f) {
        const double fpb = kRate * 60.0 / song.bpm;  // frames a beat
        // Rounded once, so every early copy is shifted by the same whole number of frames. At
        // 48000 frames a second and 80 beats a minute a beat is 36000 frames, and 32 bars are
        // 4608000.
        loop_ = static_cast<int64_t>(std::llround(song.Beats() * fpb));
        // Every note twice: at its time and one loop earlier, so the loop's start hears
        // the tails of its end.
        for (int copy = 1; copy >= 0; --copy) {
            for (size_t k = 0; k < song.notes.size(); ++k) {
                const Note& n = song.notes[k];
                Event e;
                const Feel f = FeelOf(n.inst);
                // A player's hand: a few milliseconds early or late, a little softer or
                // harder; the same for the note's copy, so the loop still joins.
                const double late = f.timing * HashNoise(k, 5);
                e.start =
                    static_cast<int64_t>(std::llround(n.beat * fpb + late * kRate)) - copy * loop_;
                // In seconds: 3.9 beats at 80 beats a minute is 2.925.
                e.gate = static_cast<float>(n.len * 60.0 / song.bpm);
                // One past the last frame. The added frame makes up for the truncation, so the
                // release is not cut short.
                e.end = e.start + static_cast<int64_t>((e.gate + TailOf(n.inst)) * kRate) + 1;
                e.hz = MidiToHz(n.midi);
                e.vel = n.vel * (1.f + f.velocity * HashNoise(k, 6));
                // Beyond -1 to 1, the sine or cosine in RenderBlock would turn negative, so the
                // spread is held inside that range.
                e.pan = std::clamp(MixOf(n.inst).pan + f.spread * HashNoise(k, 7), -1.f, 1.f);
                e.inst = n.inst;
                // Depends only on the note's index, so a note and its early copy make identical
                // noise and the loop's start carries on the sound of its end.
                e.seed = k * 7919 + 13;
                events_.push_back(e);
            }
        }
        // RenderBlock stops at the first event that starts too late, so the events must be in
        // order of start.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.start < b.start; });
    }

    int64_t loopFrames() const { return loop_; }

    // The output is interleaved stereo, two floats a frame. Calls must go forward in time without
    // gaps, because next_, the voices, the effects and the duck envelope all carry over from one
    // block to the next.
    void Render(float* out, int64_t start, size_t frames) {
        for (size_t off = 0; off < frames; off += kBlock) {
            const size_t n = std::min(kBlock, frames - off);
            RenderBlock(out + off * 2, start + static_cast<int64_t>(off), n);
        }
    }

  private:
    // The size of the work buffers below; Render never asks RenderBlock for more frames than this.
    static constexpr size_t kBlock = 256;
    // A note with its times in absolute frames: start may be negative and end is exclusive. The
    // gate is in seconds from the start.
    struct Event {
        int64_t start, end;
        float gate, hz, vel, pan;
        Inst inst;
        uint64_t seed;
    };
    // A sounding note with its own oscillators, filters and noise, whose state runs on from block
    // to block. Each instrument uses only the parts it needs.
    struct Voice {
        Event e;
        Osc o[4];
        Svf f, f2;
        OnePole lp;
        Rng rng{1};
        float kickPhase = 0;
    };

    // Starts the events that fall due, mixes the sounding voices into the buses, drops those that
    // have ended, then adds the effects and the ducking.
    void RenderBlock(float* out, int64_t start, size_t n) {
        const int64_t end = start + static_cast<int64_t>(n);
        while (next_ < events_.size() && events_[next_].start < end) {
            Voice v;
            v.e = events_[next_++];
            v.rng = Rng(v.e.seed);
            // An event already over when this block starts is passed by. Together with the erase
            // below, this means every voice in the list ends after the block's start.
            if (v.e.end > start) voices_.push_back(v);
        }
        std::fill(std::begin(plainL_), std::end(plainL_), 0.f);
        std::fill(std::begin(plainR_), std::end(plainR_), 0.f);
        std::fill(std::begin(duckL_), std::end(duckL_), 0.f);
        std::fill(std::begin(duckR_), std::end(duckR_), 0.f);
        std::fill(std::begin(rev_), std::end(rev_), 0.f);
        std::fill(std::begin(echo_in_), std::end(echo_in_), 0.f);
        std::fill(std::begin(duck_), std::end(duck_), 0.f);
        for (Voice& v : voices_) {
            // The voice's share of this block: an event starting at frame 1000 in a block that
            // starts at 768 gives 232.
            const size_t from = v.e.start > start ? static_cast<size_t>(v.e.start - start) : 0;
            // The difference is above 0 for every voice in the list, so it does not wrap when it
            // becomes unsigned.
            const size_t to = std::min<int64_t>(n, v.e.end - start);
            if (from >= to) continue;
            std::fill(buf_, buf_ + n, 0.f);
            RenderVoice(v, start, from, to);
            const InstMix m = MixOf(v.e.inst);
            const float g = m.gain * v.e.vel;
            // Equal-power panning scaled by the square root of 2: a centred voice gets about 1 on
            // both sides, one hard left gets 1.414 and 0.
            const float pl = std::cos((v.e.pan + 1.f) * kPi / 4.f) * 1.4142f;
            const float pr = std::sin((v.e.pan + 1.f) * kPi / 4.f) * 1.4142f;
            float* L = m.ducked ? duckL_ : plainL_;
            float* R = m.ducked ? duckR_ : plainR_;
            for (size_t i = from; i < to; ++i) {
                const float s = buf_[i] * g;
                L[i] += s * pl;
                R[i] += s * pr;
                // The sends are mono and skip the duck bus, so reverb and echo are not pushed down
                // by the kick along with the dry sound.
                rev_[i] += s * m.reverb;
                echo_in_[i] += s * m.echo;
            }
        }
        // The end is exclusive, so a voice that ends exactly with the block has no frames left.
        std::erase_if(voices_, [end](const Voice& v) { return v.e.end <= end; });
        // Ducking waits until all voices are mixed, because a kick can come later in the list than
        // the notes it pushes down.
        for (size_t i = 0; i < n; ++i) {
            float l = 0, r = 0;
            reverb_.Process(rev_[i], l, r);
            echo_.Process(echo_in_[i], l, r);
            // The duck envelope follows the kicks' own envelopes.
            duckEnv_ = std::max(duck_[i], duckEnv_ * 0.99965f);
            // At a depth of 0.6 a fresh kick leaves the ducked bus at 0.4. At 48000 frames a
            // second the envelope halves about every 41 ms, so half a beat later at 128 beats a
            // minute it is near 0.02.
            const float d = 1.f - song_.duckDepth * duckEnv_;
            out[2 * i] = (plainL_[i] + duckL_[i] * d + l) * song_.master;
            out[2 * i + 1] = (plainR_[i] + duckR_[i] * d + r) * song_.master;
        }
    }

    // Writes the voice's raw signal into buf_; the caller applies gain, velocity and pan. Each
    // oscillator call moves its phase on by a frame, so every frame must be rendered once and in
    // order.
    void RenderVoice(Voice& v, int64_t blockStart, size_t from, size_t to) {
        const Event& e = v.e;
        // Cycles per frame, the step the oscillators take; multiples of it give overtones.
        const float inc = e.hz / kRate;
        const float gate = e.gate;
        for (size_t i = from; i < to; ++i) {
            // Worked out from absolute positions, not summed, so block boundaries do not affect it
            // and it is 0 on the note's first frame.
            const float t =
                static_cast<float>(blockStart + static_cast<int64_t>(i) - e.start) / kRate;
            float s = 0;
            switch (e.inst) {
                case Inst::Pad: {
                    // The release is the same tail that set the event's end, so the envelope can
                    // run out before the voice is dropped.
                    Adsr env{0.7f, 0.8f, 0.8f, TailOf(e.inst)};
                    const float a = env.Value(t, gate);
                    // Two saws about 7 cents below and above the note beat slowly against each
                    // other. The third saw is an octave down and the triangle just over an octave
                    // up.
                    const float x = v.o[0].Saw(inc * 0.9959f) + v.o[1].Saw(inc * 1.0041f) +
                                    0.6f * v.o[2].Saw(inc * 0.5f) + 0.5f * v.o[3].Tri(inc * 2.002f);
                    // The cutoff opens with the envelope, from 700 towards 1600 Hz. It moves
                    // slowly enough to be set only every 16th frame.
                    if ((i & 15) == 0) v.f.Set(700.f + 900.f * a, 0.6f);
                    s = v.f.Process(x) * a;
                    break;
                }
                case Inst::Keys: {
                    // Two-operator FM, the modulator's depth falling as the note rings.
                    const float idx = 1.6f * std::exp(-t * 2.5f) + 0.25f;
                    // The depth falls from 1.85 to 0.25, so the note starts bright and mellows.
                    const float mod = v.o[1].Sine(inc) * idx;
                    // A ping at 14 times the note's frequency marks the attack; after 0.1 s it is
                    // down to 5%.
                    const float tine = v.o[2].Sine(inc * 14.f) * 0.08f * std::exp(-t * 30.f);
                    // The carrier is advanced by hand because the modulator has to be added to its
                    // phase inside the sine.
                    v.o[0].Advance(inc);
                    const float c = std::sin(2.f * kPi * v.o[0].phase + mod);
                    float amp = std::exp(-t * 1.1f) * std::min(1.f, t * 400.f);
                    // The note already decays while the gate is open; closing it adds a straight
                    // fade to 0 over the tail.
                    if (t > gate) amp *= std::max(0.f, 1.f - (t - gate) / TailOf(e.inst));
                    s = (c + tine) * amp;
                    break;
                }
                case Inst::Bell: {
                    // A modulator at 3.5 times the carrier adds partials off the harmonic series,
                    // such as 2.5 and 4.5 times the note, which gives the struck-metal sound.
                    const float mod = v.o[1].Sine(inc * 3.5f) * 1.4f * std::exp(-t * 2.2f);
                    v.o[0].Advance(inc);
                    // The gate plays no part, so the bell rings out. Three seconds on it is at
                    // about 2%, and the cut at the voice's end is slight.
                    s = std::sin(2.f * kPi * v.o[0].phase + mod) * std::exp(-t * 1.3f) *
                        std::min(1.f, t * 300.f);
                    break;
                }
                case Inst::Flute: {
                    Adsr env{0.09f, 0.3f, 0.85f, TailOf(e.inst)};
                    const float a = env.Value(t, gate);
                    // The vibrato waits 0.25 s and takes another third of a second to reach its
                    // full 0.4%, so short notes stay straight.
                    const float vib = 1.f + 0.004f * std::sin(2.f * kPi * 5.f * t) *
                                                std::min(1.f, std::max(0.f, t - 0.25f) * 3.f);
                    const float x = v.o[0].Sine(inc * vib) + 0.22f * v.o[1].Sine(2.f * inc * vib) +
                                    0.07f * v.o[2].Sine(3.f * inc * vib);
                    // Breath noise is taken from around the second harmonic. The cutoff is fixed
                    // for the note, so setting it on the voice's first frame in each block is
                    // enough.
                    if (i == from) v.f.Set(e.hz * 2.f, 2.f);
                    float band = 0;
                    v.f.Process(v.rng.Bipolar(), &band);
                    s = (x + band * 0.35f) * a;
                    break;
                }
                case Inst::SoftBass: {
                    Adsr env{0.012f, 1.6f, 0.55f, TailOf(e.inst)};
                    const float a = env.Value(t, gate);
                    const float x = v.o[0].Sine(inc) + 0.3f * v.o[1].Tri(inc * 2.f);
                    s = x * a;
                    break;
                }
                case Inst::Pluck: {
                    // The decay runs whether or not the gate is open. The arpeggio's 0.18 beat at
                    // 128 beats a minute closes it after 84 ms, and the tail then fades it out.
                    float amp = std::exp(-t * 7.f) * std::min(1.f, t * 500.f);
                    if (t > gate) amp *= std::max(0.f, 1.f - (t - gate) / TailOf(e.inst));
                    const float x = v.o[0].Saw(inc) + 0.5f * v.o[1].Square(inc * 2.f, 0.3f);
                    // The fast fall from 4700 towards 500 Hz makes the plucked attack, so the
                    // cutoff is set every 8th frame, twice as often as the pad's.
                    if ((i & 7) == 0) v.f.Set(500.f + 4200.f * std::exp(-t * 16.f), 1.4f);
                    s = v.f.Process(x) * amp;
                    break;
                }
                case Inst::Bass: {
                    Adsr env{0.003f, 0.12f, 0.85f, TailOf(e.inst)};
                    const float a = env.Value(t, gate);
                    const float x = v.o[0].Saw(inc) + 0.8f * v.o[1].Sine(inc);
                    // The cutoff falls from 1520 towards 220 Hz, leaving mostly the fundamental,
                    // which the sine above strengthens.
                    if ((i & 7) == 0) v.f.Set(220.f + 1300.f * std::exp(-t * 14.f), 1.6f);
                    s = v.f.Process(x) * a;
                    break;
                }
                case Inst::Lead: {
                    Adsr env{0.012f, 0.25f, 0.7f, TailOf(e.inst)};
                    const float a = env.Value(t, gate);
                    // The vibrato starts after 0.18 s and is at full depth by 0.43 s.
                    const float vib = 1.f + 0.005f * std::sin(2.f * kPi * 5.5f * t) *
                                                std::min(1.f, std::max(0.f, t - 0.18f) * 4.f);
                    // Two saws about 8 cents either side of the note, over a square an octave
                    // below.
                    const float x = v.o[0].Saw(inc * vib * 0.9954f) +
                                    v.o[1].Saw(inc * vib * 1.0046f) +
                                    0.45f * v.o[2].Square(inc * vib * 0.5f);
                    if ((i & 15) == 0) v.f.Set(1600.f + 2600.f * a, 0.9f);
                    s = v.f.Process(x) * a;
                    break;
                }
                case Inst::Kick:
                case Inst::SoftKick: {
                    const bool soft = e.inst == Inst::SoftKick;
                    // The pitch drops from 165 Hz, or 130 for the soft kick, to 55 Hz, which is
                    // A1, the in-game track's home bass note.
                    const float f =
                        55.f + (soft ? 75.f : 110.f) * std::exp(-t * 30.f);  // rests on A
                    // The phase is summed because the frequency changes every frame; multiplying
                    // the current frequency by the time would give a different sweep.
                    v.kickPhase += f / kRate;
                    const float amp = std::exp(-t * (soft ? 8.f : 6.5f));
                    const float click = soft ? 0.f : v.rng.Bipolar() * std::exp(-t * 900.f) * 0.5f;
                    s = std::sin(2.f * kPi * v.kickPhase) * amp + click;
                    // Only the hard kick ducks. Its envelope starts at 1, and taking the maximum
                    // keeps overlapping kicks from adding up beyond that.
                    if (!soft) duck_[i] = std::max(duck_[i], std::exp(-t * 40.f));
                    break;
                }
                case Inst::Snare: {
                    if (i == from) v.f.Set(2600.f, 0.8f);
                    float band = 0, high = 0;
                    v.f.Process(v.rng.Bipolar(), &band, &high);
                    // A 190 Hz body under the noise, which dies about twice as fast as the noise
                    // does.
                    const float tone = v.o[0].Sine(190.f / kRate) * std::exp(-t * 28.f);
                    s = (band * 0.9f + high * 0.4f) * std::exp(-t * 13.f) + tone * 0.6f;
                    break;
                }
                case Inst::Clap: {
                    if (i == from) v.f.Set(1300.f, 1.6f);
                    float band = 0;
                    v.f.Process(v.rng.Bipolar(), &band);
                    // Three bursts, like hands not quite together: the remainder restarts the
                    // decay at 0, 11 and 22 ms, and the test ends them at 33 ms.
                    float env = std::exp(-std::fmod(t, 0.011f) * 300.f) * (t < 0.033f ? 1.f : 0.f);
                    // The tail starts at 0.8 along with the third burst; the maximum lets the
                    // louder of the two through, so there is no gap between them.
                    env = std::max(env, t >= 0.022f ? std::exp(-(t - 0.022f) * 16.f) * 0.8f : 0.f);
                    s = band * env * 2.2f;
                    break;
                }
                case Inst::Hat:
                case Inst::OpenHat: {
                    if (i == from) v.f.Set(7600.f, 0.7f);
                    float high = 0;
                    v.f.Process(v.rng.Bipolar(), nullptr, &high);
                    // This decay is all that separates the two hats here: after 50 ms the closed
                    // one is at 3% and the open one at 67%.
                    const float k = e.inst == Inst::Hat ? 70.f : 8.f;
                    s = high * std::exp(-t * k);
                    break;
                }
                case Inst::Shaker: {
                    if (i == from) v.f.Set(5800.f, 1.1f);
                    float band = 0;
                    v.f.Process(v.rng.Bipolar(), &band);
                    // The rise of about 8 ms makes a shake instead of a hit.
                    s = band * std::min(1.f, t * 120.f) * std::exp(-t * 32.f) * 1.6f;
                    break;
                }
                case Inst::Rim: {
                    // Two fixed pitches that are not in a whole-number ratio sound like a knock,
                    // not a note.
                    const float x = v.o[0].Sine(1750.f / kRate) + 0.6f * v.o[1].Sine(820.f / kRate);
                    s = x * std::exp(-t * 70.f) + v.rng.Bipolar() * std::exp(-t * 400.f) * 0.4f;
                    break;
                }
                case Inst::Crash: {
                    if (i == from) {
                        v.f.Set(5200.f, 0.6f);
                        v.f2.Set(9000.f, 2.f);
                    }
                    // Both filters get the same noise sample, so the band around 9000 Hz
                    // strengthens part of the high-passed noise instead of adding a second source.
                    const float w = v.rng.Bipolar();
                    float high = 0, band = 0;
                    v.f.Process(w, nullptr, &high);
                    v.f2.Process(w, &band);
                    s = (high + band * 0.5f) * std::exp(-t * 1.5f) * std::min(1.f, t * 800.f);
                    break;
                }
            }
            buf_[i] = s;
        }
    }

    // Not a copy: the generator in SongClip also captures the song's shared pointer, which keeps
    // it alive as long as the renderer.
    const Song& song_;
    Reverb reverb_;
    Delay echo_;
    int64_t loop_ = 0;
    std::vector<Event> events_;
    // The first event not yet started. It only moves forward, so a renderer plays its song through
    // once.
    size_t next_ = 0;
    std::vector<Voice> voices_;
    // Kept between blocks so that the recovery from a kick runs on smoothly.
    float duckEnv_ = 0;
    float buf_[kBlock];
    float plainL_[kBlock], plainR_[kBlock], duckL_[kBlock], duckR_[kBlock];
    float rev_[kBlock], echo_in_[kBlock], duck_[kBlock];
};

// Declares a looping stereo clip. The renderer is built inside the clip's function, so each
// generator starts with fresh voices and effects.
std::shared_ptr<AudioClip> SongClip(const char* name, std::shared_ptr<const Song> song,
                                    float range, bool madeAhead = true) {
    // The same length as the renderer's loop_. If the two differed, the early copies would not
    // line up with the loop's end.
    const auto frames = static_cast<size_t>(std::llround(song->Beats() * kRate * 60.0 / song->bpm));
    // Kept as 16-bit samples over -range..range (a little above the piece's peak): half
    // the memory of floats, and the steps lie some 85 dB under full scale.
    auto clip = std::make_shared<AudioClip>(
        name, 2, frames, true,
        [song] {
            auto r = std::make_shared<SongRenderer>(*song);
            return LoopGenerator(
                [r, song](float* out, int64_t start, size_t n) { r->Render(out, start, n); },
                static_cast<size_t>(5 * kRate));
        },
        range);
    if (!madeAhead) clip->SetMadeWhenHeard();
    return AudioClip::Register(std::move(clip));
}

// --- the main-menu theme: D major, 80 beats a minute, 32 bars -------------------------

std::shared_ptr<const Song> MenuSong() {
    // The table gives each bar its pad, bass, keys and drums; the melodies are laid over them
    // afterwards.
    auto s = std::make_shared<Song>();
    s->bpm = 80.f;
    s->bars = 32;
    s->master = 1.05f;
    s->room = 0.86f;
    s->echoBeats = 0.75;
    s->echoFeedback = 0.3f;
    // Nothing ducks in this piece, and its soft kick never writes the duck envelope anyway.
    s->duckDepth = 0.f;
    struct Bar {
        std::vector<std::string> pad;
        std::string bass;
        std::vector<std::string> late;  // a second chord on beat 3, when there is one
    };
    // Bars 0 to 23. Each chord needs four notes, because the keys pattern below picks them by
    // index 0 to 3.
    const std::vector<Bar> bars = {
        {{"F#3", "A3", "C#4", "E4"}, "D2", {}},
        {{"F#3", "A3", "C#4", "E4"}, "F#2", {}},
        {{"G3", "B3", "D4", "F#4"}, "G2", {}},
        {{"E3", "A3", "C#4", "F#4"}, "A2", {}},
        {{"A3", "C#4", "D4", "F#4"}, "D2", {}},
        {{"A3", "B3", "D4", "F#4"}, "B1", {}},
        {{"G3", "B3", "D4", "E4"}, "E2", {}},
        {{"G3", "A3", "D4", "E4"}, "A2", {"G3", "A3", "C#4", "E4"}},
        {{"G3", "B3", "D4", "F#4"}, "G2", {}},
        {{"E3", "A3", "C#4", "E4"}, "A2", {}},
        {{"E3", "A3", "C#4", "F#4"}, "F#2", {}},
        {{"F#3", "A3", "B3", "D4"}, "B1", {}},
        {{"G3", "B3", "D4", "E4"}, "E2", {}},
        {{"E3", "A3", "C#4", "E4"}, "A2", {"G3", "A3", "C#4", "E4"}},
        {{"F#3", "B3", "D4", "G4"}, "G2", {}},
        {{"E3", "A3", "D4", "E4"}, "A2", {"E3", "A3", "C#4", "E4"}},
        // The middle: from the relative minor, softer, half-time.
        {{"F#3", "A3", "B3", "D4"}, "B1", {}},
        {{"G3", "B3", "D4", "F#4"}, "G2", {}},
        {{"A3", "C#4", "D4", "F#4"}, "F#2", {}},
        {{"E3", "A3", "C#4", "E4"}, "A2", {}},
        {{"F#3", "A3", "B3", "D4"}, "B1", {}},
        {{"G3", "B3", "D4", "F#4"}, "G2", {}},
        {{"G3", "B3", "D4", "E4"}, "E2", {}},
        {{"G3", "A3", "D4", "E4"}, "A2", {"G3", "A3", "C#4", "E4"}},
    };
    for (int b = 0; b < 32; ++b) {
        // The last eight bars bring the first eight back.
        const Bar& bar = bars[b < 24 ? b : b - 24];
        const double at = b * 4.0;
        const bool middle = b >= 16 && b < 24;
        // With a second chord the pad is split into halves. The first gate closes just before the
        // change and its release sounds on under the new chord.
        if (bar.late.empty()) {
            AddChord(*s, at, 3.9, bar.pad, Inst::Pad, 1.f);
        } else {
            AddChord(*s, at, 1.95, bar.pad, Inst::Pad, 1.f);
            AddChord(*s, at + 2, 1.9, bar.late, Inst::Pad, 1.f);
        }
        // Bass: the root held, a fifth-or-octave pickup on beat four.
        const int root = NoteNumber(bar.bass);
        // In bar 0 the root D2 is 38, and the pickups are 50, an octave up, then 45, a fifth up.
        // Odd bars use the fifth for both.
        s->notes.push_back({at, 2.8, float(root), 1.f, Inst::SoftBass});
        s->notes.push_back({at + 3, 0.45, float(root + (b % 2 ? 7 : 12)), 0.7f, Inst::SoftBass});
        s->notes.push_back({at + 3.5, 0.45, float(root + 7), 0.6f, Inst::SoftBass});
        // Electric piano: the chord broken in eighths, an octave up (in quarters, softer,
        // in the middle).
        static const int pattern[2][8] = {{0, 2, 1, 3, 2, 1, 3, 2}, {3, 1, 2, 0, 2, 3, 1, 2}};
        for (int k = 0; k < 8; ++k) {
            // Skipping the odd steps leaves one note a beat, held for 0.9 beat instead of 0.45.
            if (middle && k % 2) continue;
            // From step 4, two beats in, the keys follow the second chord at the moment the pad
            // changes.
            const auto& chord = (!bar.late.empty() && k >= 4) ? bar.late : bar.pad;
            // The comparison picks the row: the second for bars 8 to 23, the first for the opening
            // and its return. In bar 0, step 0 takes F#3, which is 54, and plays 66.
            const int n = NoteNumber(chord[pattern[b >= 8 && b < 24][k]]) + 12;
            const float vel =
                (k % 2 ? 0.55f : 0.8f) * (b >= 8 ? 0.85f : 1.f) * (middle ? 0.8f : 1.f);
            s->notes.push_back({at + k * 0.5, middle ? 0.9 : 0.45, float(n), vel, Inst::Keys});
        }
        // A bell on the last bar of each phrase.
        if (b % 4 == 3) {
            // The chord's top note an octave up, then its third note two octaves up. In bar 3
            // these are F#4 raised to 78 and C#4 raised to 85.
            s->notes.push_back({at, 1.5, float(NoteNumber(bar.pad.back()) + 12), 0.8f, Inst::Bell});
            s->notes.push_back(
                {at + 1.5, 1.5, float(NoteNumber(bar.pad[2]) + 24), 0.6f, Inst::Bell});
        }
        // Drums: a shaker in swung eighths throughout; kick and rim from the third bar.
        for (int k = 0; k < 8; ++k) {
            // The off-beats come 0.08 beat late, which is 60 ms at this tempo.
            const double swing = k % 2 ? 0.08 : 0.0;
            AddDrum(*s, at + k * 0.5 + swing, Inst::Shaker, k % 2 ? 0.6f : 1.f);
        }
        if (middle) {
            AddDrum(*s, at, Inst::SoftKick, 0.9f);
            AddDrum(*s, at + 2, Inst::Rim, 0.8f);
        } else if (b >= 2) {
            AddDrum(*s, at, Inst::SoftKick, 1.f);
            AddDrum(*s, at + 2.5, Inst::SoftKick, 0.7f);
            AddDrum(*s, at + 1, Inst::Rim, 0.9f);
            AddDrum(*s, at + 3, Inst::Rim, 1.f);
            // Hats play in bars 8 to 15 and 24 to 31; the middle took the branch above.
            if (b >= 8) {
                for (int k = 0; k < 4; ++k) AddDrum(*s, at + k + 0.5, Inst::Hat, 0.6f);
            }
        }
        // An extra kick leads into bar 16, bar 24 and, from the last bar, the loop's start.
        if (b == 15 || b == 23 || b == 31) AddDrum(*s, at + 3.5, Inst::SoftKick, 0.6f);
    }
    // The melody: two eight-bar phrases, the second answering the first higher up; a
    // quieter tune in the middle; then the first phrase again, the bell doubling it high.
    const std::string theme =
        "r:1 A4:0.5 D5:0.5 E5:1 F#5:1 "
        "E5:1.5 C#5:0.5 A4:2 "
        "r:0.5 B4:0.5 D5:0.5 F#5:0.5 A5:1.5 G5:0.5 "
        "F#5:1 E5:1 C#5:2 "
        "r:1 A4:0.5 D5:0.5 E5:1 F#5:0.5 A5:0.5 "
        "B5:1.5 A5:0.5 F#5:1 D5:1 "
        "E5:1 G5:1 F#5:0.5 E5:0.5 D5:1 "
        "E5:3 r:1";
    AddMelody(*s, 0, theme, Inst::Flute, 1.f);
    AddMelody(*s, 24, theme, Inst::Flute, 1.f);
    // The same string as the flute's, so the bell follows it note for note, much more quietly.
    AddMelody(*s, 24, theme, Inst::Bell, 0.3f);
    // Fills bars 16 to 23 exactly and ends where the theme returns.
    AddMelody(*s, 16,
              "D5:1.5 C#5:0.5 B4:2 "
              "r:0.5 B4:0.5 D5:0.5 F#5:0.5 E5:2 "
              "F#5:1.5 E5:0.5 D5:1 C#5:1 "
              "E5:3 r:1 "
              "D5:1.5 E5:0.5 F#5:2 "
              "G5:1 F#5:0.5 E5:0.5 D5:2 "
              "E5:1 G5:1 B5:1 A5:1 "
              "G5:1.5 F#5:0.5 E5:2",
              Inst::Flute, 0.8f);
    AddMelody(*s, 8,
              "B5:1 A5:0.5 G5:0.5 F#5:1 D5:1 "
              "E5:1.5 F#5:0.5 E5:1 C#5:1 "
              "C#6:1 A5:1 F#5:1 E5:1 "
              "F#5:1.5 D5:0.5 B4:2 "
              "G5:1 F#5:0.5 E5:0.5 D5:1 E5:1 "
              "C#5:1 E5:1 A5:2 "
              "B5:1 A5:1 F#5:1 D5:1 "
              "E5:2 r:2",
              Inst::Flute, 1.f);
    // The bell answers where the flute rests, at the end of each phrase.
    AddMelody(*s, 7, "r:3 C#6:0.5 A5:0.5", Inst::Bell, 0.7f, 1.f);
    // The flute rests for the last two beats of bar 15, so this answer starts two beats in; in
    // bars 7 and 31 the rest is a single beat.
    AddMelody(*s, 15, "r:2 A5:0.5 C#6:0.5 E6:1", Inst::Bell, 0.75f, 1.f);
    AddMelody(*s, 31, "r:3 C#6:0.5 A5:0.5", Inst::Bell, 0.7f, 1.f);
    return s;
}

// --- the in-game track: A minor, 128 beats a minute, 32 bars ---------------------------

std::shared_ptr<const Song> RunSong() {
    auto s = std::make_shared<Song>();
    s->bpm = 128.f;
    s->bars = 32;
    s->master = 0.21f;
    s->room = 0.8f;
    s->echoBeats = 0.75;
    s->echoFeedback = 0.35f;
    // At the peak of each hard kick the dry pad, pluck and bass drop to 0.4 of their level.
    s->duckDepth = 0.6f;
    struct Bar {
        // Three notes; the arpeggio makes its fourth from the first.
        std::vector<std::string> chord;
        std::string bass;
    };
    // G and G2 share a bass note and differ in voicing: G2 moves the G from the bottom of the
    // chord to the top.
    const Bar Am{{"A3", "C4", "E4"}, "A1"}, F{{"A3", "C4", "F4"}, "F1"},
        C{{"G3", "C4", "E4"}, "C2"}, G{{"G3", "B3", "D4"}, "G1"}, G2{{"B3", "D4", "G4"}, "G1"},
        E{{"G#3", "B3", "E4"}, "E1"}, Dm{{"A3", "D4", "F4"}, "D2"};
    // Four eight-bar sections: the groove, the tune, the tune higher, then a breakdown
    // that builds back up into the top of the loop.
    const std::vector<Bar> bars = {Am, F, C,  G,  Am, F, C, E, F,  G2, Am, Am, F,  G2, C,  E,
                                   Dm, F, Am, G2, Dm, F, E, E, Am, F,  C,  G,  Am, F,  G2, E};
    // The table has one entry for each of these 32 bars, so a change of length must touch the
    // table, this count and the bars field together.
    for (int b = 0; b < 32; ++b) {
        const Bar& bar = bars[b];
        const double at = b * 4.0;
        const bool fill = b == 31;
        // The breakdown is bars 24 to 27 and the build bars 28 to 31, the last of which is also
        // the fill.
        const bool breakdown = b >= 24 && b < 28;
        const bool build = b >= 28;
        AddChord(*s, at, 3.8, bar.chord, Inst::Pad, b >= 16 ? 1.1f : (b >= 24 ? 1.3f : 0.9f));
        const int root = NoteNumber(bar.bass);
        if (breakdown) {
            // The bass holds one long note a bar; the drums rest.
            s->notes.push_back({at, 3.6, float(root + 12), 0.8f, Inst::Bass});
        } else {
            // Octave bass in eighths.
            for (int k = 0; k < 8; ++k)
                s->notes.push_back({at + k * 0.5, 0.32, float(root + (k % 2 ? 12 : 0)),
                                    k % 2 ? 0.8f : 1.f, Inst::Bass});
        }
        // The arpeggio in sixteenths, over the chord and its octave.
        static const int pattern[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 1, 2};
        // For Am these are 69, 72, 76 and 81: the triad an octave up, then its lowest note two
        // octaves up.
        const int notes[4] = {NoteNumber(bar.chord[0]) + 12, NoteNumber(bar.chord[1]) + 12,
                              NoteNumber(bar.chord[2]) + 12, NoteNumber(bar.chord[0]) + 24};
        // Full level in the first eight bars, lower when the lead enters at bar 8, and lowest in
        // the breakdown.
        const float arpLevel = b < 8 ? 1.f : (b < 16 ? 0.7f : (breakdown ? 0.5f : 0.85f));
        // Silent in bars 24 and 25, then back at half level for the rest of the breakdown.
        if (!(breakdown && b < 26)) {
            for (int k = 0; k < 16; ++k) {
                // Accents follow the position: 1 on the beat, 0.75 on the half beat and 0.55 on
                // the sixteenths between, all scaled by the section's level.
                const float vel = (k % 4 == 0 ? 1.f : (k % 2 ? 0.55f : 0.75f)) * arpLevel;
                s->notes.push_back(
                    {at + k * 0.25, 0.18, float(notes[pattern[k]]), vel, Inst::Pluck});
            }
        }
        // Drums.
        static const float hats[4] = {0.45f, 0.25f, 0.9f, 0.3f};
        if (breakdown) {
            // Open hats bring the rhythm back, at 0.4 in bar 26 and 0.5 in bar 27.
            if (b >= 26)
                for (int k = 0; k < 4; ++k)
                    AddDrum(*s, at + k + 0.5, Inst::OpenHat, 0.4f + 0.1f * (b - 26));
        } else {
            for (int k = 0; k < 4; ++k) AddDrum(*s, at + k, Inst::Kick, 1.f);
            // The last bar drops the claps and leaves the snare's place to the roll below.
            if (!fill) {
                AddDrum(*s, at + 1, Inst::Clap, 1.f);
                AddDrum(*s, at + 3, Inst::Clap, 1.f);
            }
            // The third of every four sixteenths is the loudest, so the hat answers halfway
            // between the kicks.
            for (int k = 0; k < 16; ++k) AddDrum(*s, at + k * 0.25, Inst::Hat, hats[k % 4]);
            // True for bars 8 to 23 only, since the breakdown took the other branch.
            if (b >= 8 && !build)
                for (int k = 0; k < 4; ++k) AddDrum(*s, at + k + 0.5, Inst::OpenHat, 0.7f);
        }
        // Crashes mark where sections begin, with a softer one for the breakdown. Each rings for
        // 3.5 s, nearly two bars at this tempo.
        if (b == 0 || b == 8 || b == 16 || b == 28) AddDrum(*s, at, Inst::Crash, 1.f);
        if (b == 24) AddDrum(*s, at, Inst::Crash, 0.7f);
        if (b == 30) {
            // Eighths rising from 0.3 to 0.58; the next bar doubles the pace and climbs from 0.4
            // to 1.
            for (int k = 0; k < 8; ++k) AddDrum(*s, at + k * 0.5, Inst::Snare, 0.3f + 0.04f * k);
        }
        if (fill) {
            // A snare roll rising into the top of the loop.
            for (int k = 0; k < 16; ++k) AddDrum(*s, at + k * 0.25, Inst::Snare, 0.4f + 0.04f * k);
        }
        // A quiet pickup on the last sixteenth of bars 3, 7, 11, 15, 19 and 23.
        if (b % 4 == 3 && !build && !breakdown) AddDrum(*s, at + 3.75, Inst::Snare, 0.45f);
    }
    // The breakdown's long notes, then the hook again on the lead as it builds.
    AddMelody(*s, 24, "A5:3 G5:1 F5:4 E5:2 G5:2 D5:4", Inst::Lead, 0.75f);
    // Opens with the same two bars as the bell's hook at bar 4, then climbs higher.
    AddMelody(*s, 28,
              "E5:0.75 E5:0.75 A5:0.5 G5:1 E5:1 F5:0.75 F5:0.75 A5:0.5 C6:2 "
              "G5:0.75 G5:0.75 B5:0.5 D6:1 B5:1 G#5:0.75 G#5:0.75 B5:0.5 E6:2",
              Inst::Lead, 0.9f, 0.85f);
    // A hook on the bell in the second four bars, then the lead's two phrases.
    AddMelody(*s, 4,
              "E5:0.75 E5:0.75 A5:0.5 G5:1 E5:1 F5:0.75 F5:0.75 A5:0.5 C6:2 "
              "E5:0.75 E5:0.75 A5:0.5 G5:1 E5:1 G#5:0.75 G#5:0.75 B5:0.5 E6:2",
              Inst::Bell, 0.9f, 0.8f);
    // Fills bars 8 to 15, ending where the higher tune takes over.
    AddMelody(*s, 8,
              "A5:0.75 C6:0.75 A5:0.5 G5:1 F5:1 "
              "G5:0.75 B5:0.75 D6:0.5 B5:1 G5:1 "
              "A5:1.5 E5:0.5 A5:0.5 B5:0.5 C6:1 "
              "B5:0.5 A5:0.5 E5:3 "
              "A5:0.75 C6:0.75 F6:0.5 E6:1 C6:1 "
              "D6:0.75 B5:0.75 G5:0.5 D6:1 B5:1 "
              "C6:1.5 G5:0.5 E5:1 G5:1 "
              "G#5:1 B5:1 E6:2",
              Inst::Lead, 1.f);
    // Ends with a two-beat rest, so the lead is silent just before its long notes start at bar 24.
    AddMelody(*s, 16,
              "F6:1.5 E6:0.5 D6:1 A5:1 "
              "C6:1.5 A5:0.5 F5:1 A5:1 "
              "E6:0.75 D6:0.75 C6:0.5 B5:1 A5:1 "
              "B5:0.75 C6:0.75 D6:0.5 G5:2 "
              "F6:0.5 E6:0.5 D6:0.5 E6:0.5 F6:1 A6:1 "
              "G6:0.75 F6:0.75 E6:0.5 C6:2 "
              "B5:1 G#5:1 B5:1 D6:1 "
              "E6:2 r:2",
              Inst::Lead, 1.f);
    return s;
}

}  // namespace

// The range must cover the piece's peak after the song's master gain, so raising that gain may
// call for a wider range.
std::shared_ptr<AudioClip> MakeMainMenuTheme() {
    return SongClip("MainMenuTheme", MenuSong(), 2.f);
}

std::shared_ptr<AudioClip> MakeInGameTrack() {
    // Made once it is heard: it plays unheard in the menus, which need none of its 11 MB.
    return SongClip("InGameTrack", RunSong(), 1.f, false);
}

}  // namespace vm
