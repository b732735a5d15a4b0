#pragma once

#include <QElapsedTimer>

namespace tallyrix {

// Lets the window paint and run its timers during a long operation, at most every Interval ms.
// Input (clicks, keys) stays queued until the operation is over, so that no second operation
// starts inside the first one.
class TEventPump {
public:
    static constexpr int Interval = 50;
    // Processes pending events when Interval ms have passed since the last time.
    void Pump();
    // Processes pending events now.
    void PumpNow();

private:
    QElapsedTimer FLast;
};

} // namespace tallyrix
