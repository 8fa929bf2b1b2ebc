#pragma once

#include "AdminOpsSection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

/**
 * The operations center in its full-height sheet, as the dashboard presents it, as QML text: `sheet` adds to
 * the SheetFrame (an id, properties), `view` to the AdminOpsView that fills it. Imports are the caller's.
 */
inline QByteArray adminOpsSheet(const QByteArray &sheet, const QByteArray &view)
{
    return "SheetFrame {\n" + sheet + R"(
    presented: true
    detentHeight: 0
    leftPadding: 0
    rightPadding: 0
    bottomPadding: 0
    AdminOpsView {
        anchors.fill: parent
)" + view + "\n    }\n}\n";
}

/// The raw value of the section a center's controller shows.
inline QString activeSectionRaw(const QObject *controller)
{
    return AdminOpsSection::rawValue(controller->property("activeSection").value<AdminOpsSection::Value>());
}
