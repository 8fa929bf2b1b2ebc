#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

/**
 * What waits for the user's yes (a row to delete, a command to send): the texts of the prompt that asks, and the
 * step its confirm button runs. Asked by the screen, taken by the confirm button, dropped however the prompt
 * closed. The texts stay after it closed, so they hold while it fades out. ConfirmationAlert and
 * DeleteConfirmSheet show it.
 */
class Confirmation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a screen owns its confirmation")
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(QString title READ title NOTIFY promptChanged)
    Q_PROPERTY(QString message READ message NOTIFY promptChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY promptChanged)
    Q_PROPERTY(bool destructive READ destructive NOTIFY promptChanged)

public:
    /// What the prompt says.
    struct Prompt {
        QString title;
        QString message;
        QString confirmTitle = QStringLiteral("确认");
        bool destructive = false;
        friend bool operator==(const Prompt &, const Prompt &) = default;
    };

    explicit Confirmation(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool pending() const { return bool(m_onConfirm); }
    [[nodiscard]] QString title() const { return m_prompt.title; }
    [[nodiscard]] QString message() const { return m_prompt.message; }
    [[nodiscard]] QString confirmTitle() const { return m_prompt.confirmTitle; }
    [[nodiscard]] bool destructive() const { return m_prompt.destructive; }

    /// Asks with `prompt`, in place of what waited before; the confirm button then runs `onConfirm`.
    void ask(Prompt prompt, std::function<void()> onConfirm);
    /// New texts for what waits (a count in the message moved).
    void setPrompt(Prompt prompt);

    /// The confirm button: runs what waited (nothing when nothing did), no longer waiting.
    Q_INVOKABLE void confirm();
    /// The prompt closed without confirming, in any way.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void pendingChanged();
    void promptChanged();

private:
    Prompt m_prompt;
    std::function<void()> m_onConfirm;
};
