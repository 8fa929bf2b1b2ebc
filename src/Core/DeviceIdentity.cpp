#include "DeviceIdentity.h"

#include "Crypto.h"
#include "Lenient.h"
#include "Utf8.h"

#include <QCoreApplication>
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

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

/// Runs keychain jobs one at a time, in the order they were handed in.
/// QtKeychain's jobs are asynchronous; without this a read could overtake the save before it.
class KeychainQueue : public QObject
{
public:
    static KeychainQueue &instance()
    {
        static auto *queue = new KeychainQueue; // lives as long as the process, like its callers
        return *queue;
    }

    /// The job starts on a later turn of the event loop, so its awaiter is connected before it can finish.
    void enqueue(QKeychain::Job *job)
    {
        m_pending.enqueue(job);
        QMetaObject::invokeMethod(this, &KeychainQueue::startNext, Qt::QueuedConnection);
    }

private:
    void startNext()
    {
        if (m_running || m_pending.isEmpty())
            return;
        m_running = m_pending.dequeue();
        connect(m_running, &QKeychain::Job::finished, this, [this](QKeychain::Job *job) {
            if (job != m_running)
                return;
            disconnect(job, nullptr, this, nullptr);
            m_running = nullptr;
            startNext();
        });
        m_running->start();
    }

    QQueue<QKeychain::Job *> m_pending;
    QKeychain::Job *m_running = nullptr;
};

struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template<typename J>
using JobPtr = std::unique_ptr<J, LaterDelete>;

/// Queues the job and waits until it has finished. Insecure fallback stays off (QtKeychain's default):
/// without a secure store the job fails instead of writing the text to a plain file.
template<typename J>
QCoro::Task<> runJob(J *job)
{
    KeychainQueue::instance().enqueue(job);
    co_await qCoro(static_cast<QKeychain::Job *>(job), &QKeychain::Job::finished);
}

QCoro::Task<> saveItem(QString service, QString text, QString account)
{
    // WritePasswordJob replaces the item in place; deleting first would lose the old text when the write fails.
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service));
    job->setAutoDelete(false);
    job->setKey(account);
    job->setTextData(text);
    co_await runJob(job.get());
}

QCoro::Task<std::optional<QString>> readItem(QString service, QString account)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service));
    job->setAutoDelete(false);
    job->setKey(account);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return decodeUtf8Strict(job->binaryData());
}

QCoro::Task<> removeItem(QString service, QString account)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service));
    job->setAutoDelete(false);
    job->setKey(account);
    co_await runJob(job.get());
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
