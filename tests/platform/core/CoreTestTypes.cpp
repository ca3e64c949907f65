/*
 * Every Recorder hook adds a "label:Hook" line to one shared log, so tests can compare the order
 * of calls across components. Hooks with a callback run it after logging, so whatever the callback
 * sets off appears below the hook's own line. The declarations at the end name the fields; the
 * callbacks are not among them.
 */
#include "CoreTestTypes.h"

#include "platform/core/FieldCodec.h"

namespace CoreTest {

std::vector<std::string>& Log() {
    // Built on the first call and kept until the program ends, so lines from one test remain until
    // somebody clears them.
    static std::vector<std::string> log;
    return log;
}

void Recorder::Awake() {
    Log().push_back(label + ":Awake");
    // Calling an empty std::function throws std::bad_function_call, hence the check before each
    // callback.
    if (onAwake)
        onAwake(*this);
}
void Recorder::OnEnable() {
    Log().push_back(label + ":OnEnable");
}
void Recorder::Start() {
    Log().push_back(label + ":Start");
    if (onStart)
        onStart(*this);
}
void Recorder::Update() {
    Log().push_back(label + ":Update");
    if (onUpdate)
        onUpdate(*this);
}
void Recorder::LateUpdate() {
    Log().push_back(label + ":LateUpdate");
    if (onLate)
        onLate(*this);
}
void Recorder::FixedUpdate() {
    Log().push_back(label + ":FixedUpdate");
}
void Recorder::OnDisable() {
    Log().push_back(label + ":OnDisable");
}
void Recorder::OnDestroy() {
    Log().push_back(label + ":OnDestroy");
    if (onDestroyFn)
        onDestroyFn(*this);
}

} // namespace CoreTest

TT_COMPONENT(CoreTest::Recorder) {
    type.Field("label", &CoreTest::Recorder::label);
    type.Field("counter", &CoreTest::Recorder::counter, 0, 10);
    type.Field("other", &CoreTest::Recorder::other);
    type.Field("target", &CoreTest::Recorder::target);
    type.Field("values", &CoreTest::Recorder::values);
    type.Operation("Poke", &CoreTest::Recorder::Poke);
}

TT_COMPONENT(CoreTest::Quiet) {
    type.Field("speed", &CoreTest::Quiet::speed, 0.0f, 10.0f);
}
