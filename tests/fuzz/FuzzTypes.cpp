/*
 * Gives the fuzzers' components their behaviour at run time and registers the fields and
 * operations that scene data can set on them. A probe copies its prototype on start, then on each
 * update works through its gauge and its loose component references. The copy counter is shared by
 * all probes in the process, so it has to be reset between inputs.
 */
#include "FuzzTypes.h"

namespace Fuzz {

// Returned by reference so that a caller can set it back to zero.
int& CopiesMade() {
    static int copies = 0;
    return copies;
}

void Probe::Start() {
    onStart.Call();
    // A prototype may itself hold a probe that spawns it again; the cap ends that chain after
    // eight copies. Counting before the copy is made keeps the cap right even if the new probe
    // starts inside the call.
    if (spawn && CopiesMade() < 8) {
        ++CopiesMade();
        Platform::Instantiate(*spawn);
    }
}

void Probe::Update() {
    if (Gauge* g = gauge.Get()) {
        g->onPress.Call();
        if (g->peer)
            g->peer->presses += g->presses;
        // The size is discarded: reading it is only a way to touch the object behind each
        // reference.
        for (const auto& t : g->targets)
            if (t)
                (void)t->name.size();
        if (destroyTarget && g->target)
            Platform::Destroy(g->target.Get());
    }
    // Runs after the destroy request, so an entry may belong to the object just given up; hence
    // the test before each use.
    for (const auto& c : anything)
        if (c)
            (void)c->gameObject().name.size();
}

} // namespace Fuzz

TT_COMPONENT(Fuzz::Gauge) {
    using Fuzz::Gauge;
    // The trailing numbers are the lowest and highest value, here 1 to 10; the member's default of
    // 1 lies within them.
    type.Field("count", &Gauge::count, 1, 10);
    type.Field("any", &Gauge::any);
    type.FieldAtLeast("atLeastZero", &Gauge::atLeastZero, 0);
    type.Field("ratio", &Gauge::ratio, 0.0f, 1.0f);
    type.FieldAtLeast("speed", &Gauge::speed, 0.0f);
    type.Field("free", &Gauge::free);
    type.Field("label", &Gauge::label);
    type.Field("flag", &Gauge::flag);
    type.Field("offset", &Gauge::offset);
    type.Field("size", &Gauge::size, 0.01f, 100.0f);
    type.Field("point", &Gauge::point);
    type.Field("turn", &Gauge::turn);
    type.Field("tint", &Gauge::tint);
    type.Field("glow", &Gauge::glow);
    type.Field("target", &Gauge::target);
    type.Field("peer", &Gauge::peer);
    type.Field("probe", &Gauge::probe);
    type.Field("counts", &Gauge::counts, 0, 5);
    type.Field("names", &Gauge::names);
    type.Field("points", &Gauge::points);
    type.Field("targets", &Gauge::targets);
    type.Field("peers", &Gauge::peers);
    type.Field("slot", &Gauge::slot);
    type.Field("slots", &Gauge::slots);
    type.Field("onPress", &Gauge::onPress);
    // The press count itself is not registered as a field, so it changes only as the scene runs.
    type.Operation("Press", &Gauge::Press);
}

TT_COMPONENT(Fuzz::Probe) {
    using Fuzz::Probe;
    type.Field("spawn", &Probe::spawn);
    type.Field("gauge", &Probe::gauge);
    type.Field("onStart", &Probe::onStart);
    type.Field("destroyTarget", &Probe::destroyTarget);
    type.Field("anything", &Probe::anything);
    type.Operation("Poke", &Probe::Poke);
}
