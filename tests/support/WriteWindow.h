#pragma once

#include "WriteGate.h"

#include <QTest>

/// Lets the window after a write pass: a press of the same control within it is taken for the same tap.
inline void waitOutWriteWindow() { QTest::qWait(int(WriteGate::Cooldown.count()) + 20); }
