/*
 * Holds the one sink for the whole process; null until SetChildOutputSink installs one.
 */
#include "platform/system/child_output.h"

namespace lvrd {
namespace {
ChildOutputSink* current_sink = nullptr;
}

ChildOutputSink* CurrentChildOutputSink() { return current_sink; }
void SetChildOutputSink(ChildOutputSink* sink) { current_sink = sink; }

}  // namespace lvrd
