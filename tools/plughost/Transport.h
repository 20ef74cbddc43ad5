#pragma once

#include "hostsdk/HostInterface.h"

namespace plughost {

// The host's transport at a frame, with bar 1, beat 1, tick 0 at frame 0: the tempo counts
// quarter notes per minute, beats are notes of the meter's denominator.
hostsdk::TransportState transportAt(long long frame, int rate, double tempo, int numerator,
                                    int denominator);

} // namespace plughost
