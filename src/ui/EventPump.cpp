/*
 * Pump calls PumpNow only when FLast never started or Interval ms have passed; PumpNow restarts
 * FLast.
 */
#include "ui/EventPump.h"

#include <QCoreApplication>

namespace tallyrix {

void TEventPump::Pump() {
    if (FLast.isValid() && FLast.elapsed() < Interval) return;
    PumpNow();
}

void TEventPump::PumpNow() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FLast.start();
}

} // namespace tallyrix
