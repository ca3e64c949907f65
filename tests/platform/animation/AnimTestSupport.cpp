/*
 * Registers the event log's two methods as operations under matching names.
 */
#include "AnimTestSupport.h"

TT_COMPONENT(AnimTest::EventLog) {
    type.Operation("Shoot", &AnimTest::EventLog::Shoot);
    type.Operation("OnAnimEnd", &AnimTest::EventLog::OnAnimEnd);
}
