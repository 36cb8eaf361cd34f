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
// request. It holds each arena's lock while it walks that arena, and a thread that allocates
// meanwhile waits for it: one hand-back after a burst may hold a request up for a fraction of
// a second (after a burst of 2,000 clients, the longest wait of a request every 50 ms was 87
// to 284 ms, against 6 to 14 ms without the hand-back).
void HandBackFreeHeapMemory();
// Runs handBack (HandBackFreeHeapMemory unless a test gives a stand-in) on a short-lived
// thread of its own, so that the caller (the listener) goes on accepting meanwhile; the
// requests it admits still wait for the arena locks as above. False when one is still under
// way or no thread could be started.
bool StartHandingBackFreeHeapMemory(void (*handBack)() = HandBackFreeHeapMemory);

}  // namespace platform
