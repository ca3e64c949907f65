/*
 * Parses JSON files on a helper thread and hands the results to the loading thread, at most once
 * each. Start builds a Set with one Entry per file; the helper walks the entries in order while
 * Take looks one up by path. Both sides claim an entry by compare-exchange on its state, so the
 * one that moves it out of Waiting decides who parses it.
 */
#include "platform/core/JsonAhead.h"

#include "platform/core/DataFile.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace Platform {

namespace {

struct Entry {
    enum State : int { Waiting, Parsing, Ready, Failed, Taken };
    std::filesystem::path file;
    std::string text; // written by the helper before Ready
    nlohmann::json doc;
    // Guards text and doc: the helper owns them while Parsing, and its release store of Ready
    // makes them visible to an acquire load. Failed also marks an entry claimed by the loader or
    // by ~Set.
    std::atomic<int> state{Waiting};
};

struct Set {
    std::unique_ptr<Entry[]> entries;
    std::size_t count = 0;
    int taken = 0;
    std::atomic<bool> finished{false};
#ifndef __EMSCRIPTEN__
    std::thread helper;
#endif
    // Whichever way the program ends, the helper ends first: what it has not reached is claimed,
    // so it stops after the file in hand.
    ~Set() {
        for (std::size_t i = 0; i < count; ++i) {
            int expected = Entry::Waiting;
            entries[i].state.compare_exchange_strong(expected, Entry::Failed, std::memory_order_acq_rel);
        }
#ifndef __EMSCRIPTEN__
        // Joined before the members go, since the helper still uses entries, and destroying a
        // joinable std::thread ends the program.
        if (helper.joinable())
            helper.join();
#endif
    }
};

std::unique_ptr<Set>& Current() {
    static std::unique_ptr<Set> set;
    return set;
}

#ifndef __EMSCRIPTEN__
// Reads and parses one file on the helper; false leaves the loader to do it.
bool ParseOne(Entry& e) {
    std::string problem;
    if (DataFile::ReadText(e.file, DataFile::kMaxSceneBytes, e.text, problem) != DataFile::Outcome::Read)
        return false;
    if (DataFile::TooDeepAt(e.text) != std::string::npos)
        return false;
    // With exceptions off, bad JSON gives a discarded value; an exception leaving the thread
    // function would end the program.
    e.doc = nlohmann::json::parse(e.text, nullptr, false);
    return !e.doc.is_discarded();
}
#endif

} // namespace

void JsonAhead::Start(std::vector<std::filesystem::path> files) {
    Stop();
#ifdef __EMSCRIPTEN__
    (void)files;
#else
    if (files.empty())
        return;
    auto set = std::make_unique<Set>();
    set->count = files.size();
    set->entries = std::make_unique<Entry[]>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        set->entries[i].file = std::move(files[i]);
    // The Set lives on the heap, so this reference stays valid when the pointer moves into
    // Current() below.
    Set& s = *set;
    s.helper = std::thread([&s] {
        for (std::size_t i = 0; i < s.count; ++i) {
            Entry& e = s.entries[i];
            int expected = Entry::Waiting;
            if (!e.state.compare_exchange_strong(expected, Entry::Parsing, std::memory_order_acq_rel))
                continue;
            e.state.store(ParseOne(e) ? Entry::Ready : Entry::Failed, std::memory_order_release);
        }
        s.finished.store(true, std::memory_order_release);
    });
    Current() = std::move(set);
#endif
}

bool JsonAhead::Take(const std::filesystem::path& file, const std::string& text, nlohmann::json& out) {
    Set* s = Current().get();
    if (!s)
        return false;
    for (std::size_t i = 0; i < s->count; ++i) {
        Entry& e = s->entries[i];
        // Paths compare by their elements, not on disk: "./a.json" does not match "a.json".
        if (e.file != file)
            continue;
        int state = e.state.load(std::memory_order_acquire);
#ifndef __EMSCRIPTEN__
        while (state == Entry::Parsing) {
            std::this_thread::yield();
            state = e.state.load(std::memory_order_acquire);
        }
#endif
        // Not reached yet: the loader parses it, and the helper passes over it.
        if (state == Entry::Waiting &&
            e.state.compare_exchange_strong(state, Entry::Failed, std::memory_order_acq_rel))
            return false;
        // A text mismatch leaves the entry Ready, so a later call with the right text can still
        // take it.
        if (state != Entry::Ready || e.text != text)
            return false;
        out = std::move(e.doc);
        e.state.store(Entry::Taken, std::memory_order_relaxed);
        ++s->taken;
        return true;
    }
    return false;
}

void JsonAhead::Stop() {
    Current().reset();
}

bool JsonAhead::Finished() {
    const Set* s = Current().get();
    return !s || s->finished.load(std::memory_order_acquire);
}

int JsonAhead::TakenCount() {
    const Set* s = Current().get();
    return s ? s->taken : 0;
}

} // namespace Platform
