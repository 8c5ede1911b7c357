// libFuzzer target: the stream reader, and the save decoder on top of it, must turn any
// bytes into a graph or an error, never a crash, a hang or a runaway allocation. A stream
// that decodes as a save must encode and decode again to the same record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "progress/nrbf/Nrbf.h"
#if __has_include("progress/SaveCodec.h") && defined(VELMORA_FUZZ_SAVE)
#include "progress/SaveCodec.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    vm::nrbf::Limits general;
    general.rejectCycles = false;
    auto g = vm::nrbf::Read(bytes, general);
    auto strict = vm::nrbf::Read(bytes);
    if (strict.ok() && !g.ok()) __builtin_trap();  // the strict reader accepts less
#ifdef VELMORA_FUZZ_SAVE
    auto save = vm::DecodeSave(bytes);
    if (save.ok() && save.value->kind == vm::SaveKind::GameData) {
        auto again = vm::EncodeGameData(save.value->game);
        auto back = vm::DecodeSave(again);
        if (!back.ok() || !(back.value->game == save.value->game)) __builtin_trap();
    }
#endif
    return 0;
}
