#pragma once
// The coroutine support routines are built on. Standard libraries that predate C++20's
// <coroutine> (the browser build's) keep the same types in <experimental/coroutine>; the
// compiler accepts either, so the engine names them through Platform::coro.
#if __has_include(<coroutine>)
#include <coroutine>
namespace Platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace Platform::coro
#else
#include <experimental/coroutine>
namespace Platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace Platform::coro
#endif
