// The C library's heap, steered for a server whose threads come and go by the thousand. Each
// thread that allocates may get an arena of its own (up to eight a core), and what a burst of
// threads freed stays scattered over them: the process keeps its largest size long after the
// burst has gone. Few arenas, and the free memory handed back once a burst is over (the server
// idle, or far fewer workers alive than at the burst's peak), bring it back near its size
// before.
#pragma once

namespace platform {

// How many arenas the heap may use: the worker threads share them.
inline constexpr int kHeapArenas = 2;

// Bounds the heap to kHeapArenas arenas. Called first thing in main, before any thread
// starts: threads that have allocated already keep the arena they have.
void BoundHeapArenas();
// Hands the heap's free memory back to the system. It walks every free block and gives the
// pages back to the kernel, which costs about a millisecond for each MiB handed back (some
// 300 ms after a burst of 350 MiB), so it is for the end of a burst, never on the road of a
// request.
void HandBackFreeHeapMemory();
// Runs HandBackFreeHeapMemory on a short-lived thread of its own, so that the caller (the
// listener) goes on accepting meanwhile; false when one is still under way or no thread could
// be started.
bool StartHandingBackFreeHeapMemory();

}  // namespace platform
