/*
 * Keeps a remembered sign-in name in secure storage as a small JSON object, and describes the
 * device as one text that is hashed into a fingerprint. The fingerprint is built in layers: the
 * device facts, then the install identifier read from the store or made on first use, then the
 * joined text, then its hash. The reading methods only pass their store to free coroutines, which
 * use no member of the object that started them.
 */
#include "DeviceIdentity.h"

#include "Crypto.h"
#include "Lenient.h"
#include "Utf8.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// The store is a by-value parameter and so lives in the coroutine frame: the vault may be
// destroyed while the read is suspended.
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
    // An empty stored text counts as missing, so a new identifier is made and saved under the same
    // item.
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    co_await store.save(made, item);
    co_return made;
}

QCoro::Task<QString> makeDescriptor(KeychainStore store)
{
    // The order and wording of the parts enter the hash: changing either changes the fingerprint.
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
    // sysconf gives -1 for an unknown value. Widening before the product avoids overflow where
    // long has 32 bits: 2097152 pages of 4096 bytes give 8192.
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * qint64(pageSize) / (1024 * 1024);
#endif
    return 0;
}

} // namespace

QByteArray CredentialVault::encode(const SavedCredentials &credentials)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("username"), credentials.username}})
        .toJson(QJsonDocument::Compact);
}

std::optional<SavedCredentials> CredentialVault::decode(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not valid JSON parses to a null document, which is not an object either.
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue name = document.object().value(QLatin1String("username"));
    if (!name.isString() || name.toString().isEmpty())
        return std::nullopt;
    return SavedCredentials{name.toString()};
}

QCoro::Task<std::optional<SavedCredentials>> CredentialVault::load() const { return loadCredentials(m_store); }

QCoro::Task<> CredentialVault::save(QString username) const
{
    const QString name = trimmedBlanks(username);
    // This method is no coroutine itself, so it must still return a task; the lambda's ends
    // without touching the store.
    if (name.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return m_store.save(QString::fromUtf8(encode(SavedCredentials{name})), QString::fromLatin1(ItemName));
}

QCoro::Task<QString> DeviceIdentity::installId() const { return loadInstallId(m_store); }

QCoro::Task<QString> DeviceIdentity::descriptor() const { return makeDescriptor(m_store); }

QCoro::Task<QString> DeviceIdentity::fingerprint() const { return makeFingerprint(m_store); }

QStringList DeviceIdentity::deviceFacts()
{
    // Headless (or without a GUI application) there is no screen: its three parts are 0.
    QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                    : nullptr;
    const QSizeF size = screen ? QSizeF(screen->size()) : QSizeF(0, 0);
    const qreal scale = screen ? screen->devicePixelRatio() : 0;
    const QLocale locale = QLocale::system();

    // The longer side comes first, so turning a 390 by 844 screen still gives 844, then 390.
    // Fractions are cut: a scale of 2.625 becomes 262.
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
