#include "platform/render/Font.h"

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/render/GlyphCache.h"
#include "platform/render/TextShaping.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include "platform/core/WorkerThreads.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace Platform {

// Glyphs rasterised ahead by helper threads, each with a rasteriser of its own. Each glyph is
// claimed once, by a helper (which then fills its bitmap) or by the font's own thread (which
// rasterises it itself, the helpers then passing over it), so no glyph is rasterised twice. The
// font's thread hands what it rasterised of the set back (FontReady), so that the cache file can
// hold the whole set; the last helper to finish writes it. The helpers run on worker threads
// (WorkerThreads), each holding the set, so it lives until the last is done with it.
struct Font::Prepared {
    enum State : int { Waiting, Helper, Ready, Font, FontReady };
    std::u32string codePoints;
    std::vector<GlyphBitmap> bitmaps;
    std::unique_ptr<std::atomic<int>[]> states;
    std::atomic<std::size_t> done{0};  // bitmaps the helpers have made
    std::atomic<bool> finished{false}; // every helper has passed over every glyph
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> passing{0};               // helpers still passing over the set
    std::vector<std::unique_ptr<GlyphSource>> sources; // one per helper
    std::filesystem::path file; // the cache file to write when done, and the key it is written for
    std::string key;
    bool started = false; // the font's thread only
#ifndef __EMSCRIPTEN__
    // Helpers that may still use the font (its cached bitmaps): the font waits for none to be
    // left before it lets the set go.
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t active = 0;
#endif
};

Font::Font() : Font(GlyphSource::Create()) {}

Font::Font(std::unique_ptr<GlyphSource> source)
    : source_(std::move(source)), atlas_(static_cast<std::size_t>(kAtlasSize * kAtlasSize), 0) {
    source_->SetFallbackFiles(FallbackPaths());
}

Font::~Font() {
    StopPreparing();
}

void Font::StopPreparing() {
    if (!prepared_)
        return;
    Prepared& p = *prepared_;
    p.stop.store(true, std::memory_order_relaxed);
#ifndef __EMSCRIPTEN__
    std::unique_lock lock(p.mutex);
    p.ended.wait(lock, [&p] { return p.active == 0; });
    lock.unlock();
#endif
    prepared_.reset();
}

void Font::PrepareInBackground(std::vector<std::unique_ptr<GlyphSource>> helpers, std::u32string codePoints,
                               bool startNow) {
#ifdef __EMSCRIPTEN__
    (void)helpers;
    (void)codePoints;
    (void)startNow;
#else
    StopPreparing();
    std::erase(helpers, nullptr);
    if (!loaded_ || helpers.empty() || codePoints.empty())
        return;
    // Glyphs kept from an earlier start need no rasterising.
    std::string key;
    if (!cacheFile_.empty()) {
        key = GlyphCache::KeyOf(path_, source_->Rasteriser(), kBasePixelSize, kPadding);
        std::vector<GlyphCache::Entry> entries;
        std::string why;
        if (key.empty()) {
            Log::Debug("glyph cache: font file %s unreadable, none kept", path_.c_str());
        } else if (GlyphCache::Read(cacheFile_, key, entries, why)) {
            for (GlyphCache::Entry& e : entries)
                if (codePoints.find(e.codePoint) != std::u32string::npos)
                    cached_.emplace(e.codePoint, std::move(e.bitmap));
        } else if (why != "missing") {
            Log::Info("glyph cache %s not used (%s); it is made again", cacheFile_.string().c_str(),
                      why.c_str());
        }
    }
    std::erase_if(codePoints, [this](char32_t cp) { return cached_.count(cp) != 0; });
    if (codePoints.empty())
        return;
    for (std::unique_ptr<GlyphSource>& helper : helpers) {
        helper->SetFallbackFiles(FallbackPaths());
        if (!helper->Open({path_}))
            helper.reset();
    }
    std::erase(helpers, nullptr);
    if (helpers.empty())
        return;
    prepared_ = std::make_shared<Prepared>();
    Prepared& p = *prepared_;
    p.codePoints = std::move(codePoints);
    p.bitmaps.resize(p.codePoints.size());
    p.states = std::make_unique<std::atomic<int>[]>(p.codePoints.size());
    p.sources = std::move(helpers);
    p.file = cacheFile_;
    p.key = std::move(key);
    if (startNow)
        StartPreparing();
#endif
}

void Font::StartPreparing() {
#ifndef __EMSCRIPTEN__
    if (!prepared_ || prepared_->started)
        return;
    Prepared& p = *prepared_;
    p.started = true;
    p.passing.store(p.sources.size(), std::memory_order_relaxed);
    {
        const std::lock_guard lock(p.mutex);
        p.active = p.sources.size();
    }
    for (std::unique_ptr<GlyphSource>& source : p.sources)
        WorkerThreads::Run([set = prepared_, &source = *source, &cached = cached_] {
            PrepareWith(source, *set, cached);
            // The font may go from here on; the set stays until this job lets it go.
            {
                const std::lock_guard lock(set->mutex);
                --set->active;
            }
            set->ended.notify_all();
        });
#endif
}

#ifndef __EMSCRIPTEN__
void Font::PrepareWith(GlyphSource& source, Prepared& p,
                       const std::unordered_map<char32_t, GlyphBitmap>& cached) {
    // The helpers walk the set in the same order, each taking the next glyph nobody has claimed.
    for (std::size_t i = 0; i < p.codePoints.size() && !p.stop.load(std::memory_order_relaxed); ++i) {
        int expected = Prepared::Waiting;
        if (!p.states[i].compare_exchange_strong(expected, Prepared::Helper, std::memory_order_acq_rel))
            continue;
        source.Render(p.codePoints[i], kBasePixelSize, p.bitmaps[i]);
        p.states[i].store(Prepared::Ready, std::memory_order_release);
        p.done.fetch_add(1, std::memory_order_relaxed);
    }
    // The last helper out has seen every other helper's glyphs (they were stored before their
    // count went down).
    if (p.passing.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The set into the cache file: what came from it, what the helpers made and what the font's
    // thread has handed back. Stopped early (the program ends), it keeps what is made so far;
    // the next start makes the rest and writes the file again.
    if (!p.key.empty()) {
        std::vector<GlyphCache::Entry> entries;
        entries.reserve(cached.size() + p.codePoints.size());
        for (const auto& [cp, bitmap] : cached)
            entries.push_back({cp, bitmap});
        for (std::size_t i = 0; i < p.codePoints.size(); ++i) {
            const int state = p.states[i].load(std::memory_order_acquire);
            if (state == Prepared::Ready || state == Prepared::FontReady)
                entries.push_back({p.codePoints[i], p.bitmaps[i]});
        }
        GlyphCache::Write(p.file, p.key, entries);
    }
    p.finished.store(true, std::memory_order_release);
}
#endif

bool Font::PreparingDone() const {
    return !prepared_ || prepared_->finished.load(std::memory_order_acquire);
}

std::size_t Font::PreparedCount() const {
    return prepared_ ? prepared_->done.load(std::memory_order_relaxed) : 0;
}

const GlyphBitmap* Font::PreparedBitmap(char32_t cp, std::size_t& claimed) {
    claimed = std::u32string::npos;
    if (!prepared_)
        return nullptr;
    Prepared& p = *prepared_;
    const std::size_t i = p.codePoints.find(cp);
    if (i == std::u32string::npos)
        return nullptr;
    int state = Prepared::Waiting;
    if (p.states[i].compare_exchange_strong(state, Prepared::Font, std::memory_order_acq_rel)) {
        claimed = i;
        return nullptr; // not reached yet: rasterised here, now
    }
#ifndef __EMSCRIPTEN__
    // The helper is on this very glyph: it is nearly done.
    while (state == Prepared::Helper) {
        std::this_thread::yield();
        state = p.states[i].load(std::memory_order_acquire);
    }
#endif
    return state == Prepared::Ready ? &p.bitmaps[i] : nullptr;
}

void Font::ShareClaimed(std::size_t claimed, const GlyphBitmap& bitmap) {
    Prepared& p = *prepared_;
    p.bitmaps[claimed] = bitmap;
    p.states[claimed].store(Prepared::FontReady, std::memory_order_release);
}

std::vector<std::string> Font::DefaultPaths() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/TTF/DejaVuSans.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans.ttf",
            "fontconfig:"};
}

std::vector<std::string> Font::FallbackPaths() {
    // Debian's Noto packages (fonts-noto-core, fonts-noto-cjk); other systems find theirs
    // through the backend's search.
    return {"/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
            "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf",
            "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
            "/usr/share/fonts/truetype/noto/NotoSansHebrew-Bold.ttf",
            "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf",
            "/usr/share/fonts/truetype/noto/NotoSansArmenian-Bold.ttf",
            "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Bold.ttf"};
}

bool Font::LoadFirst(const std::vector<std::string>& paths) {
    StopPreparing();
    if (!source_->Open(paths))
        return false;
    ascent_ = source_->Ascent(kBasePixelSize);
    descent_ = source_->Descent(kBasePixelSize);
    glyphs_.clear();
    cached_.clear();
    std::fill(atlas_.begin(), atlas_.end(), 0);
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    path_ = source_->path();
    loaded_ = true;
    dirty_ = true;
    return true;
}

bool Font::Load(const std::string& path) {
    return LoadFirst({path});
}

std::vector<std::string> Font::FacesInUse() const {
    return source_->FacesInUse();
}

bool Font::Place(int w, int h, int& x, int& y) {
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize)
        return false;
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize)
        return false; // full: the glyph draws as a blank
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

const Font::Glyph& Font::GetGlyph(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end())
        return it->second;
    Glyph g;
    if (loaded_) {
        const GlyphBitmap* ready = nullptr;
        std::size_t claimed = std::u32string::npos;
        if (const auto c = cached_.find(cp); c != cached_.end())
            ready = &c->second;
        else
            ready = PreparedBitmap(cp, claimed);
        if (!ready) {
            source_->Render(cp, kBasePixelSize, scratch_);
            if (claimed != std::u32string::npos)
                ShareClaimed(claimed, scratch_);
        }
        const GlyphBitmap& b = ready ? *ready : scratch_;
        g.advance = b.advance;
        int ax = 0, ay = 0;
        if (b.w > 0 && b.h > 0 && Place(b.w, b.h, ax, ay)) {
            for (int row = 0; row < b.h; ++row)
                std::memcpy(&atlas_[static_cast<std::size_t>((ay + row) * kAtlasSize + ax)],
                            b.pixels.data() + static_cast<std::ptrdiff_t>(row) * b.w,
                            static_cast<std::size_t>(b.w));
            g.w = b.w;
            g.h = b.h;
            g.ax = ax;
            g.ay = ay;
            g.xoff = b.xoff;
            g.yoff = b.yoff;
            dirty_ = true;
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

float Font::Measure(std::string_view utf8, float pixelSize) {
    const float k = pixelSize / kBasePixelSize;
    TextShaping::VisualOrder(utf8, codePoints_);
    float w = 0;
    for (char32_t cp : codePoints_)
        w += GetGlyph(cp).advance * k;
    return w;
}

void Font::Layout(std::string_view utf8, Vec2 origin, float pixelSize, std::vector<GlyphQuad>& out) {
    const float k = pixelSize / kBasePixelSize;
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    float pen = origin.x;
    TextShaping::VisualOrder(utf8, codePoints_);
    for (char32_t cp : codePoints_) {
        const Glyph& g = GetGlyph(cp);
        if (g.w > 0) {
            GlyphQuad q;
            q.x0 = pen + g.xoff * k;
            q.x1 = q.x0 + static_cast<float>(g.w) * k;
            q.y1 = origin.y - g.yoff * k;
            q.y0 = q.y1 - static_cast<float>(g.h) * k;
            q.u0 = static_cast<float>(g.ax) * inv;
            q.u1 = static_cast<float>(g.ax + g.w) * inv;
            q.v1 = static_cast<float>(g.ay) * inv;       // top row of the bitmap
            q.v0 = static_cast<float>(g.ay + g.h) * inv; // bottom row
            out.push_back(q);
        }
        pen += g.advance * k;
    }
}

} // namespace Platform
