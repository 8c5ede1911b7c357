/*
 * Turns the command line into an AppOptions in one pass from left to right, and holds the help
 * text. ParseOptions compares each argument with the known names, fetches a value through a local
 * helper where the option takes one, and checks restricted values before the options are returned.
 * The first bad argument ends the parse with an empty result and a message in the caller's error
 * string. An option given twice keeps its last value.
 */
#include "Options.h"

#include <charconv>

namespace vm {

std::string Usage() {
    return "usage: velmora [options]\n"
           "  --window WxH          window size in pixels (default 1280x720)\n"
           "  --fullscreen          fill the screen\n"
           "  --data-dir DIR        save file and preferences (default: the per-user data "
           "folder)\n"
           "  --seed N              fixed random seed\n"
           "  --headless            no window, no sound device, fixed 1/60 s frames\n"
           "  --frames N            stop after N frames\n"
           "  --start game          go straight into a run, skipping the menus\n"
           "  --pilot none|auto|menus  who plays: nobody; a built-in pilot through the menus\n"
           "                        and the runs; or through the menus only (unsteered)\n"
           "  --script FILE         scripted input: taps on elements by path, back key,\n"
           "                        drags, keys (see README)\n"
           "  --report FILE         write a JSON summary when the program ends\n"
           "  --screenshot FILE     write the last frame as PNG when the program ends\n"
           "  --audio-out FILE      write the mixer's output as WAV (also headless)\n"
           "  --verbose             debug lines on standard error too (always in the log "
           "file)\n"
           "  --fixed-step          windowed: fixed 1/60 s frames as fast as they draw\n"
           "  --cloud-dir DIR       the saved-games \"cloud\" folder (two installs may share "
           "one)\n"
           "  --services MODE       local services: default | offline | slow | noads\n"
           "  --help                show this text\n";
}

// Succeeds only when from_chars uses up the whole string, so "12x" fails, as do an empty string, a
// leading space or plus sign, and a number too big for T. After "12x" out already holds 12, so
// callers must look at the result before they use the number.
template <typename T>
static bool ParseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i onto it, so that the loop does not read
        // it again as an option. A following "--" word counts as a missing value: "--seed
        // --headless" is an error about --seed. A single dash passes, so "-5" is left to the
        // option's own check, and so is an empty argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--fixed-step") {
            o.fixedStep = true;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            size_t x = v.find('x');
            int w = 0, h = 0;
            // "1280x720" splits at index 4 into "1280" and "720". A second x, as in "1x2x3",
            // leaves "2x3" for the height, which ParseNumber refuses. Both bounds are inclusive,
            // and the options change only after both numbers pass.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window wants WxH in pixels (for example 1280x720), not '" + v + "'";
                return std::nullopt;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
            // An empty dataDir stands for the per-user folder, so an explicit empty argument would
            // otherwise silently select that default.
            if (o.dataDir.empty()) {
                error = "--data-dir needs a folder name, not an empty one";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v)) return std::nullopt;
            // The type is unsigned, so from_chars itself refuses "-1"; no separate sign check is
            // needed. Seed 0 is a real choice, distinct from an unset seed.
            if (!ParseNumber(v, s)) {
                error = "--seed wants a non-negative integer, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return std::nullopt;
            // Parsed as a signed number, so negatives need their own test. Zero is valid and runs
            // no frames at all; running without a limit is what an unset option means.
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames wants a non-negative integer, not '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--start") {
            if (!value(v)) return std::nullopt;
            if (v != "game") {
                error = "--start takes only 'game', not '" + v + "'";
                return std::nullopt;
            }
            o.start = v;
        } else if (a == "--pilot") {
            if (!value(v)) return std::nullopt;
            if (v != "none" && v != "auto" && v != "menus") {
                error = "--pilot takes 'none', 'auto' or 'menus', not '" + v + "'";
                return std::nullopt;
            }
            o.pilot = v;
        } else if (a == "--report") {
            if (!value(o.reportPath)) return std::nullopt;
            // FinishReport reads an empty path as no report wanted, so an empty name would drop
            // the report without a word.
            if (o.reportPath.empty()) {
                error = "--report needs a file name, not an empty one";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.scriptPath)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOut)) return std::nullopt;
        } else if (a == "--cloud-dir") {
            if (!value(o.cloudDir)) return std::nullopt;
        } else if (a == "--services") {
            if (!value(v)) return std::nullopt;
            if (v != "default" && v != "offline" && v != "slow" && v != "noads") {
                error = "--services takes 'default', 'offline', 'slow' or 'noads', not '" + v + "'";
                return std::nullopt;
            }
            o.services = v;
        } else {
            // Bare words end up here too, since the parser takes no positional arguments.
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace vm
