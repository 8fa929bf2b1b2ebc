/*
 * Keeps one dark flag, worked out from the forced scheme or else the application palette, which
 * the colour getters read. A palette change or a new forced scheme leads to update(), which
 * signals only when the flag flips.
 */
#include "Palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
QString normalisedScheme(const QString &raw)
{
    // " Dark " becomes "dark"; an unknown word such as "blue" becomes empty and so follows the
    // platform.
    const QString s = raw.trimmed().toLower();
    return (s == QLatin1String("light") || s == QLatin1String("dark")) ? s : QString();
}
} // namespace

Palette::Palette(QObject *parent)
    : QObject(parent)
    , m_forced(normalisedScheme(qEnvironmentVariable("VANTREL_COLOR_SCHEME")))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_dark = isDarkScheme(m_forced);
}

bool Palette::startsDark() { return isDarkScheme(normalisedScheme(qEnvironmentVariable("VANTREL_COLOR_SCHEME"))); }

bool Palette::isDarkScheme(const QString &forced)
{
    return forced.isEmpty() ? platformIsDark() : forced == QLatin1String("dark");
}

bool Palette::platformIsDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor Palette::withOpacity(const QColor &color, qreal opacity) const
{
    QColor c = color;
    // A colour of alpha 0.5 at opacity 0.5 gets 0.25; at opacity 3 the product 1.5 is held to 1,
    // as alpha must stay within 0 to 1.
    c.setAlphaF(float(qBound<qreal>(0, color.alphaF() * opacity, 1)));
    return c;
}

void Palette::setForcedScheme(const QString &scheme)
{
    const QString s = normalisedScheme(scheme);
    if (s == m_forced)
        return;
    m_forced = s;
    Q_EMIT forcedSchemeChanged();
    update();
}

bool Palette::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter sees the events of other objects too, so the watched object is
    // compared first.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Palette::update()
{
    const bool dark = isDarkScheme(m_forced);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT schemeChanged();
}
