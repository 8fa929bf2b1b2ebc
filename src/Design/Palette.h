#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The named colours of the whole interface, each with a light and a dark value.
///
/// The scheme follows the application palette (a dark window colour means dark mode) unless
/// `forcedScheme` is "light" or "dark"; VANTREL_COLOR_SCHEME gives the forced scheme at start.
/// Every colour property shares one NOTIFY, so a scheme change recolours everything at once.
class Palette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ isDark NOTIFY schemeChanged)
    Q_PROPERTY(QString forcedScheme READ forcedScheme WRITE setForcedScheme NOTIFY forcedSchemeChanged)

    Q_PROPERTY(QColor background READ background NOTIFY schemeChanged)
    Q_PROPERTY(QColor canvas READ background NOTIFY schemeChanged)
    Q_PROPERTY(QColor backgroundLift READ backgroundLift NOTIFY schemeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh NOTIFY schemeChanged)
    Q_PROPERTY(QColor stroke READ stroke NOTIFY schemeChanged)
    Q_PROPERTY(QColor strokeStrong READ strokeStrong NOTIFY schemeChanged)
    Q_PROPERTY(QColor primaryFill READ primaryFill NOTIFY schemeChanged)
    Q_PROPERTY(QColor accent READ primaryFill NOTIFY schemeChanged)
    Q_PROPERTY(QColor violet READ primaryFill NOTIFY schemeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY schemeChanged)
    Q_PROPERTY(QColor positive READ positive NOTIFY schemeChanged)
    Q_PROPERTY(QColor mint READ positive NOTIFY schemeChanged)
    Q_PROPERTY(QColor caution READ caution NOTIFY schemeChanged)
    Q_PROPERTY(QColor amber READ caution NOTIFY schemeChanged)
    Q_PROPERTY(QColor negative READ negative NOTIFY schemeChanged)
    Q_PROPERTY(QColor coral READ negative NOTIFY schemeChanged)
    Q_PROPERTY(QColor info READ info NOTIFY schemeChanged)
    Q_PROPERTY(QColor sky READ info NOTIFY schemeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY schemeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY schemeChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY schemeChanged)

public:
    explicit Palette(QObject *parent = nullptr);

    [[nodiscard]] bool isDark() const { return m_dark; }
    /// Whether a palette made now starts in the dark scheme.
    [[nodiscard]] static bool startsDark();
    /// "light", "dark", or "" to follow the platform.
    [[nodiscard]] QString forcedScheme() const { return m_forced; }
    void setForcedScheme(const QString &scheme);

    [[nodiscard]] QColor background() const { return pick(0xF5F5F7, 0x08090A); }
    [[nodiscard]] QColor backgroundLift() const { return pick(0xFFFFFF, 0x0E0F10); }
    [[nodiscard]] QColor surface() const { return pick(0xFFFFFF, 0x141517); }
    [[nodiscard]] QColor surfaceHigh() const { return pick(0xF0F0F2, 0x1B1C1F); }
    [[nodiscard]] QColor stroke() const { return m_dark ? white(0.07) : black(0.08); }
    [[nodiscard]] QColor strokeStrong() const { return m_dark ? white(0.13) : black(0.16); }
    [[nodiscard]] QColor primaryFill() const { return pick(0x1C1C1E, 0xF2F2F7); }
    [[nodiscard]] QColor onPrimary() const { return pick(0xFFFFFF, 0x0A0A0B); }
    [[nodiscard]] QColor positive() const { return pick(0x1F8A5F, 0x4CB782); }
    [[nodiscard]] QColor caution() const { return pick(0x8A6B10, 0xC9A227); }
    [[nodiscard]] QColor negative() const { return pick(0xC0392B, 0xE05A5A); }
    [[nodiscard]] QColor info() const { return pick(0x4A5568, 0x9AA5B8); }
    [[nodiscard]] QColor textPrimary() const { return m_dark ? white(0.92) : QColor(QRgb(0x1C1C1E)); }
    [[nodiscard]] QColor textSecondary() const { return m_dark ? white(0.55) : QColor(QRgb(0x6B6B70)); }
    [[nodiscard]] QColor textTertiary() const { return m_dark ? white(0.32) : QColor(QRgb(0xA1A1A6)); }

    /// `color` with its alpha multiplied by `opacity` (the translucent colours keep their own alpha).
    [[nodiscard]] Q_INVOKABLE QColor withOpacity(const QColor &color, qreal opacity) const;

    /// True when the application palette reads as dark (its window colour is darker than mid-grey).
    [[nodiscard]] static bool platformIsDark();

Q_SIGNALS:
    void schemeChanged();
    void forcedSchemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Whether `forced` ("light", "dark", or "" to follow the platform) means the dark scheme.
    [[nodiscard]] static bool isDarkScheme(const QString &forced);
    [[nodiscard]] QColor pick(QRgb light, QRgb dark) const { return QColor(m_dark ? dark : light); }
    [[nodiscard]] static QColor white(qreal alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
    [[nodiscard]] static QColor black(qreal alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }
    void update();

    QString m_forced;
    bool m_dark = false;
};
