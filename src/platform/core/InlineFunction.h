#pragma once
// A move-only callable kept inside the object itself, never on the heap: the stand-in for
// std::function on paths that run during play (a capture of a Ref and a pointer or two fits).
// A callable too big for the buffer does not compile. A null function pointer or an empty
// std::function given to it leaves it empty.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Platform {

template <class Signature, std::size_t Capacity = 32> class InlineFunction;

template <class R, class... Args, std::size_t Capacity> class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    template <
        class F, class D = std::decay_t<F>,
        class = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) {
        static_assert(sizeof(D) <= Capacity, "the callable does not fit the inline buffer");
        static_assert(alignof(D) <= alignof(std::max_align_t), "the callable is over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<D>, "the callable must move without throwing");
        // Like std::function: a null function pointer or an empty std::function stays empty.
        if constexpr (requires { static_cast<bool>(f); })
            if (!static_cast<bool>(f))
                return;
        ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
        ops_ = &OpsFor<D>::ops;
    }
    InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
    InlineFunction& operator=(InlineFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    R operator()(Args... args) { return ops_->call(buffer_, std::forward<Args>(args)...); }

    void Reset() {
        if (ops_) {
            ops_->destroy(buffer_);
            ops_ = nullptr;
        }
    }

private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void (*move)(void* to, void* from) noexcept; // move-constructs into `to`, destroys `from`
        void (*destroy)(void*) noexcept;
    };
    template <class D> struct OpsFor {
        static R Call(void* p, Args&&... args) { return (*static_cast<D*>(p))(std::forward<Args>(args)...); }
        static void Move(void* to, void* from) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* p) noexcept { static_cast<D*>(p)->~D(); }
        static constexpr Ops ops{&Call, &Move, &Destroy};
    };
    void MoveFrom(InlineFunction& o) noexcept {
        if (o.ops_) {
            o.ops_->move(buffer_, o.buffer_);
            ops_ = std::exchange(o.ops_, nullptr);
        }
    }

    alignas(std::max_align_t) unsigned char buffer_[Capacity];
    const Ops* ops_ = nullptr;
};

} // namespace Platform
