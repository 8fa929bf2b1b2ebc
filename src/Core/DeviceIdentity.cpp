#include "DeviceIdentity.h"

#include "Crypto.h"
#include "Lenient.h"
#include "Utf8.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QQueue>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <QUuid>


#include <qt6keychain/keychain.h>

#include <coroutine>
#include <functional>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

/// One secure-storage operation, as the keychain thread runs it.
struct KeychainOp {
    enum class Kind { Save, Read, Remove };
    Kind kind;
    QString service;
    QString account;
    QString text;
};

/// What the keychain thread hands back: the item's bytes for a read that found one.
struct KeychainOutcome {
    bool ok = false;
    QByteArray data;
};

/// Runs keychain jobs one at a time, in the order they were handed in, on a thread of its own.
/// QtKeychain's jobs are asynchronous; without the order a read could overtake the save before it. The thread
/// keeps the Secret Service's first answer (loading its library, opening the D-Bus session: a hundred
/// milliseconds and more) from waiting on the main thread, which is busy loading the window at start.
class KeychainQueue : public QObject
{
public:
    using Done = std::function<void(KeychainOutcome)>;

    static KeychainQueue &instance()
    {
        // Lives as long as the process, like its callers; its thread is stopped as the application ends.
        static KeychainQueue *const queue = [] {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("keychain"));
            auto *made = new KeychainQueue;
            made->moveToThread(thread);
            thread->start();
            qAddPostRoutine([] {
                QThread *running = instance().thread();
                running->quit();
                running->wait(QDeadlineTimer(5000));
            });
            return made;
        }();
        return *queue;
    }

    /// From any thread: runs the operation after those handed in before it, then calls done in the thread
    /// of context, which must live until then.
    void enqueue(KeychainOp op, QObject *context, Done done)
    {
        QMetaObject::invokeMethod(this, [this, op = std::move(op), context, done = std::move(done)]() mutable {
            m_pending.enqueue(Pending{std::move(op), context, std::move(done)});
            startNext();
        }, Qt::QueuedConnection);
    }

private:
    struct Pending {
        KeychainOp op;
        QObject *context;
        Done done;
    };

    static QKeychain::Job *makeJob(const KeychainOp &op)
    {
        QKeychain::Job *job = nullptr;
        switch (op.kind) {
        case KeychainOp::Kind::Save: {
            // WritePasswordJob replaces the item in place; deleting first would lose the old text when the
            // write fails.
            auto *write = new QKeychain::WritePasswordJob(op.service);
            write->setTextData(op.text);
            job = write;
            break;
        }
        case KeychainOp::Kind::Read:
            job = new QKeychain::ReadPasswordJob(op.service);
            break;
        case KeychainOp::Kind::Remove:
            job = new QKeychain::DeletePasswordJob(op.service);
            break;
        }
        // Insecure fallback stays off (QtKeychain's default): without a secure store the job fails instead
        // of writing the text to a plain file.
        job->setAutoDelete(false);
        job->setKey(op.account);
        return job;
    }

    void startNext()
    {
        if (m_running || m_pending.isEmpty())
            return;
        Pending next = m_pending.dequeue();
        m_running = makeJob(next.op);
        connect(m_running, &QKeychain::Job::finished, this, [this, next = std::move(next)](QKeychain::Job *job) {
            if (job != m_running)
                return;
            KeychainOutcome outcome;
            outcome.ok = job->error() == QKeychain::NoError;
            if (outcome.ok && next.op.kind == KeychainOp::Kind::Read)
                outcome.data = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
            m_running = nullptr;
            job->deleteLater();
            QMetaObject::invokeMethod(next.context, [done = next.done, outcome] { done(outcome); },
                                      Qt::QueuedConnection);
            startNext();
        });
        m_running->start();
    }

    QQueue<Pending> m_pending;
    QKeychain::Job *m_running = nullptr;
};

struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};

/// Hands the operation to the keychain thread and resumes the awaiting coroutine in its own thread.
/// QCoro may copy an awaiter, so every copy shares one state.
class KeychainCall
{
public:
    explicit KeychainCall(KeychainOp op) : m_state(std::make_shared<State>(std::move(op))) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        const std::shared_ptr<State> state = m_state;
        KeychainQueue::instance().enqueue(std::move(state->op), state->context.get(),
                                          [state, handle](KeychainOutcome outcome) {
                                              state->outcome = std::move(outcome);
                                              handle.resume();
                                          });
    }
    KeychainOutcome await_resume() { return std::move(m_state->outcome); }

private:
    struct State {
        explicit State(KeychainOp o) : op(std::move(o)) {}
        KeychainOp op;
        // In the awaiting thread, the outcome comes through its event queue. It stays while the coroutine
        // waits, and goes later than the coroutine's frame, which may end inside that very delivery.
        std::unique_ptr<QObject, LaterDelete> context{new QObject};
        KeychainOutcome outcome;
    };
    std::shared_ptr<State> m_state;
};

QCoro::Task<> saveItem(QString service, QString text, QString account)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Save, std::move(service), std::move(account), std::move(text)});
    co_await call;
}

QCoro::Task<std::optional<QString>> readItem(QString service, QString account)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Read, std::move(service), std::move(account), {}});
    const KeychainOutcome outcome = co_await call;
    if (!outcome.ok)
        co_return std::nullopt;
    co_return decodeUtf8Strict(outcome.data);
}

QCoro::Task<> removeItem(QString service, QString account)
{
    KeychainCall call(KeychainOp{KeychainOp::Kind::Remove, std::move(service), std::move(account), {}});
    co_await call;
}

QCoro::Task<std::optional<SavedCredentials>> loadCredentials(KeychainStore store)
{
    const std::optional<QString> text = co_await store.read(QString::fromLatin1(CredentialVault::ItemName));
    if (!text)
        co_return std::nullopt;
    co_return CredentialVault::decode(*text);
}

QCoro::Task<QString> loadInstallId(KeychainStore store)
{
    const QString item = QString::fromLatin1(DeviceIdentity::InstallIdItem);
    const std::optional<QString> stored = co_await store.read(item);
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    co_await store.save(made, item);
    co_return made;
}

QCoro::Task<QString> makeDescriptor(KeychainStore store)
{
    QStringList parts = DeviceIdentity::deviceFacts();
    parts.append(co_await loadInstallId(store));
    co_return parts.join(u'|');
}

QCoro::Task<QString> makeFingerprint(KeychainStore store)
{
    co_return Hashing::sha256Hex(co_await makeDescriptor(store));
}

qint64 physicalMemoryMiB()
{
#if defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * qint64(pageSize) / (1024 * 1024);
#endif
    return 0;
}

} // namespace

QCoro::Task<> KeychainStore::save(QString text, QString account) const
{
    return saveItem(m_service, std::move(text), std::move(account));
}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString account) const
{
    return readItem(m_service, std::move(account));
}

QCoro::Task<> KeychainStore::remove(QString account) const
{
    return removeItem(m_service, std::move(account));
}

QByteArray CredentialVault::encode(const SavedCredentials &credentials)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("username"), credentials.username}}).toJson(QJsonDocument::Compact);
}

std::optional<SavedCredentials> CredentialVault::decode(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue name = document.object().value(QLatin1String("username"));
    if (!name.isString() || name.toString().isEmpty())
        return std::nullopt;
    return SavedCredentials{name.toString()};
}

QCoro::Task<std::optional<SavedCredentials>> CredentialVault::load() const
{
    return loadCredentials(m_store);
}

QCoro::Task<> CredentialVault::save(QString username) const
{
    const QString name = trimmedBlanks(username);
    if (name.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return m_store.save(QString::fromUtf8(encode(SavedCredentials{name})), QString::fromLatin1(ItemName));
}

QCoro::Task<QString> DeviceIdentity::installId() const
{
    return loadInstallId(m_store);
}

QCoro::Task<QString> DeviceIdentity::descriptor() const
{
    return makeDescriptor(m_store);
}

QCoro::Task<QString> DeviceIdentity::fingerprint() const
{
    return makeFingerprint(m_store);
}

QStringList DeviceIdentity::deviceFacts()
{
    // Headless (or without a GUI application) there is no screen: its three parts are 0.
    QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                     : nullptr;
    const QSizeF size = screen ? QSizeF(screen->size()) : QSizeF(0, 0);
    const qreal scale = screen ? screen->devicePixelRatio() : 0;
    const QLocale locale = QLocale::system();

    return {
        QSysInfo::currentCpuArchitecture(),
        QSysInfo::productType() + u' ' + QSysInfo::productVersion(),
        locale.name(),
        locale.uiLanguages().join(u','),
        QString::fromUtf8(QTimeZone::systemTimeZoneId()),
        QString::number(qint64(qMax(size.width(), size.height()))),
        QString::number(qint64(qMin(size.width(), size.height()))),
        QString::number(qint64(scale * 100)),
        QString::number(QThread::idealThreadCount()),
        QString::number(physicalMemoryMiB()),
        // This build has no tablet idiom: every other idiom reads "phone".
        QStringLiteral("phone"),
        QStringLiteral("vantrel-ios"),
    };
}
