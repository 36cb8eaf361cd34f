// The C library's heap, steered for a server whose threads come and go by the thousand. Each
// thread that allocates may get an arena of its own (up to eight a core), and what a burst of
// threads freed stays scattered over them: the process keeps its largest size long after the
// burst has gone. Few arenas, and the free memory handed back once the server is idle, bring
// it back near its size before.
#pragma once

namespace platform {

// How many arenas the heap may use: the worker threads share them.
inline constexpr int kHeapArenas = 2;

// Bounds the heap to kHeapArenas arenas. Called first thing in main, before any thread
// starts: threads that have allocated already keep the arena they have.
void BoundHeapArenas();
// Hands the heap's free memory back to the system. It walks every free block, so it is for
// idle moments, never on the road of a request.
void HandBackFreeHeapMemory();

}  // namespace platform
