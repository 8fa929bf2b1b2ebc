#pragma once

#include "PressArbiter.h"

#include <QTest>

/// Lets the window after a write pass: a press of the same control within it is taken for the same tap.
inline void waitOutWriteWindow() { QTRY_VERIFY_WITH_TIMEOUT(PressArbiter::writesQuiet(), 5000); }
