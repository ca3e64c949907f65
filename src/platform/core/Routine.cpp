#include "platform/core/Routine.h"

#include "platform/core/RoutineScheduler.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <new>

namespace Platform {

namespace {
// Timed waits compare against a sum of float frame steps; this keeps "0.2 s at 60 fps" from
// slipping a frame because of rounding.
constexpr double kTimeSlack = 1e-6;

// Free lists of coroutine frames by size, in steps of kFrameStep bytes up to kPooledFrameMax;
// bigger frames go straight to the heap. A freed frame keeps the link to the next free one in
// its first bytes. An empty list is refilled with a block of as many frames as that size has
// made so far (kFirstBlock at first), so a size used by more routines at once as play goes on
// takes memory a few times, not once for each new high. The lists only grow and are reachable
// from here until the program ends. Under AddressSanitizer frames go to the heap, so
// that a use of a finished routine's frame is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kPooledFrameMax = 4096;
constexpr std::size_t kFirstBlock = 32;
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* freeFrames[kPooledFrameMax / kFrameStep + 1] = {};
std::size_t framesMade[kPooledFrameMax / kFrameStep + 1] = {};

// Fills the empty list of class `k` with a new block of frames.
void Refill(std::size_t k) {
    const std::size_t bytes = k * kFrameStep;
    const std::size_t count = std::max(kFirstBlock, framesMade[k]);
    auto* block = static_cast<unsigned char*>(::operator new(bytes* count));
    for (std::size_t i = count; i-- > 0;)
        freeFrames[k] = new (block + i * bytes) FreeFrame{freeFrames[k]};
    framesMade[k] += count;
}

std::size_t FrameClass(std::size_t size) {
    return (size + kFrameStep - 1) / kFrameStep;
}
} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (!kPoolFrames || size > kPooledFrameMax)
        return ::operator new(size);
    const std::size_t k = FrameClass(size);
    if (!freeFrames[k])
        Refill(k);
    FreeFrame* f = freeFrames[k];
    freeFrames[k] = f->next;
    return f;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!kPoolFrames || size > kPooledFrameMax) {
        ::operator delete(frame);
        return;
    }
    const std::size_t k = FrameClass(size);
    freeFrames[k] = new (frame) FreeFrame{freeFrames[k]};
}

bool RoutineHandle::IsRunning() const {
    const RoutineScheduler* s = RoutineScheduler::Current();
    return s && generation != 0 && s->IsRunning(*this);
}

void Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    p.done = true;
    if (Handle parent = std::exchange(p.continuation, {}); parent && !parent.promise().stopped) {
        parent.promise().wait = Wait::None;
        parent.promise().child = {};
        p.resumeNext = parent;
    }
}

Routine::promise_type::SimpleAwaiter Routine::promise_type::await_transform(NextFrame) {
    wait = Wait::Frame;
    waitFrame = Time::frameCount();
    return {false};
}

Routine::promise_type::SimpleAwaiter Routine::promise_type::await_transform(Seconds s) {
    wait = Wait::Time;
    waitFrame = Time::frameCount();
    until = Time::timeAsDouble() + static_cast<double>(s.value);
    return {false};
}

Routine::promise_type::SimpleAwaiter Routine::promise_type::await_transform(Routine&& inner) {
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!s || !owner)
        return {true};
    const RoutineHandle h = s->Start(*owner, std::move(inner));
    return await_transform(h);
}

Routine::promise_type::SimpleAwaiter Routine::promise_type::await_transform(RoutineHandle other) {
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!s || !s->IsRunning(other))
        return {true};
    promise_type* inner = s->PromiseOf(other);
    if (!inner || inner->continuation)
        return {true}; // someone else already waits for it; do not steal the wake-up
    inner->continuation = Handle::from_promise(*this);
    wait = Wait::Child;
    child = other;
    return {false};
}

RoutineScheduler::RoutineScheduler() {
    current_ = this;
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
    if (current_ == this)
        current_ = nullptr;
}

void RoutineScheduler::Reserve(std::size_t n) {
    slots_.reserve(n);
    free_.reserve(n);
    order_.reserve(n);
}

Routine::promise_type* RoutineScheduler::PromiseOf(RoutineHandle h) const {
    if (h.generation == 0 || h.slot >= slots_.size())
        return nullptr;
    const Slot& s = slots_[h.slot];
    if (!s.inUse || s.generation != h.generation)
        return nullptr;
    return &s.handle.promise();
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    const Routine::promise_type* p = PromiseOf(h);
    return p && !p->done && !p->stopped;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.handle = h;
    slot.inUse = true;
    const RoutineHandle handle{index, slot.generation};
    h.promise().owner = &owner;
    h.promise().self = handle;
    order_.push_back(index);
    ++running_;
    ++depth_;
    Resume(h);
    --depth_;
    if (h.promise().done)
        compactPending_ = true;
    if (depth_ == 0)
        Collect();
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    // Frames are only destroyed once every routine involved has been marked: stopping a routine
    // also stops the one it waits for, and that one's parent must stay readable meanwhile.
    ++depth_;
    MarkStopped(h);
    --depth_;
    if (depth_ == 0)
        Collect();
}

void RoutineScheduler::MarkStopped(RoutineHandle h) {
    Routine::promise_type* p = PromiseOf(h);
    if (!p || p->done || p->stopped)
        return;
    p->stopped = true;
    compactPending_ = true;
    if (p->wait == Routine::Wait::Child)
        MarkStopped(p->child);
    // A routine waiting for this one goes on at the next frame, as if it had ended.
    if (Routine::Handle parent = std::exchange(p->continuation, {})) {
        parent.promise().wait = Routine::Wait::Frame;
        parent.promise().waitFrame = Time::frameCount();
        parent.promise().child = {};
    }
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    ++depth_;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.inUse && s.handle.promise().owner == owner)
            MarkStopped({i, s.generation});
    }
    --depth_;
    if (depth_ == 0)
        Collect();
}

void RoutineScheduler::StopAll() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].inUse)
            slots_[i].handle.promise().stopped = true;
    compactPending_ = true;
    if (depth_ == 0)
        Collect();
}

bool RoutineScheduler::ReadyToResume(Routine::promise_type& p, std::uint64_t frame, double time) const {
    switch (p.wait) {
    case Routine::Wait::None:
        return true;
    case Routine::Wait::Frame:
        return frame > p.waitFrame;
    case Routine::Wait::Time:
        return frame > p.waitFrame && time + kTimeSlack >= p.until;
    case Routine::Wait::Predicate:
        return !p.predicate(p.predicateContext);
    case Routine::Wait::Child:
        return false;
    }
    return false;
}

void RoutineScheduler::ResumeReady(std::uint64_t frame, double time) {
    // Routines started during this pass already ran their first stretch; they wait for later frames.
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = slots_[order_[i]];
        if (!s.inUse)
            continue;
        Routine::promise_type& p = s.handle.promise();
        if (p.done || p.stopped || !ReadyToResume(p, frame, time))
            continue;
        p.wait = Routine::Wait::None;
        ++depth_;
        Resume(s.handle);
        --depth_;
        // A routine that ended may have woken its parent, which may have ended in turn.
        if (p.done || p.stopped)
            compactPending_ = true;
    }
    if (depth_ == 0)
        Collect();
}

void RoutineScheduler::Resume(Routine::Handle h) {
    // A routine that ends hands over to the one waiting for it, which may end in turn.
    h.resume();
    while (h.promise().done) {
        Routine::Handle next = std::exchange(h.promise().resumeNext, {});
        if (!next)
            break;
        next.resume();
        h = next;
    }
}

void RoutineScheduler::Collect() {
    if (!compactPending_)
        return;
    bool removed = false;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.inUse)
            continue;
        Routine::promise_type& p = s.handle.promise();
        if (!p.done && !p.stopped)
            continue;
        s.handle.destroy();
        s.handle = {};
        s.inUse = false;
        ++s.generation;
        if (s.generation == 0)
            s.generation = 1;
        free_.push_back(i);
        --running_;
        removed = true;
    }
    if (removed)
        order_.erase(
            std::remove_if(order_.begin(), order_.end(), [&](std::uint32_t i) { return !slots_[i].inUse; }),
            order_.end());
    compactPending_ = false;
}

} // namespace Platform
