#pragma once
// What the process asks of its allocator. glibc's malloc keeps the pages it frees inside
// its heaps for reuse, and decides for itself, by what was freed last, whether a large
// block gets pages of its own; the game makes most of its large blocks (pixels, atlases)
// once, at start-up, on worker threads, and lets them go soon after. Elsewhere (the
// browser, other C libraries) these do nothing.
namespace vm::Memory {

// For a windowed game: large blocks always get pages of their own (given back the moment
// they are freed), and a heap keeps a few megabytes free at its end rather than growing
// and shrinking every frame. Call once, before the window opens.
void UseGameAllocatorSettings();

// Gives the pages of freed blocks in every heap back to the system: for the end of a burst
// of work that made and dropped much (start-up's worker threads). It costs a few
// milliseconds when much was freed, so call it on a worker thread.
void GiveBackFreedPages();

}  // namespace vm::Memory
