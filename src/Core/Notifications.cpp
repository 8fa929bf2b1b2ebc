#include "Notifications.h"

Notifications &Notifications::instance()
{
    static Notifications *center = new Notifications; // never released: outlives every observer
    return *center;
}
