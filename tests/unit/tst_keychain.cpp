#include "Crypto.h"
#include "DeviceIdentity.h"
#include "RunTask.h"

#include <QtTest>

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <vector>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

/// A service of its own for every test, so parallel test programs never share items.
QString freshService()
{
    return QStringLiteral("com.vantrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString gdbus(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gdbus"),
                  QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                              QStringLiteral("org.freedesktop.secrets")}
                      + arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The Secret Service items that hold this service's account (object paths).
QStringList itemPaths(const QString &service, const QString &account)
{
    const QString attributes = QStringLiteral("{'server': '%1', 'user': '%2'}").arg(service, account);
    const QString reply = gdbus({QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/secrets"),
                                 QStringLiteral("--method"),
                                 QStringLiteral("org.freedesktop.Secret.Service.SearchItems"), attributes});
    QStringList paths;
    const QRegularExpression path(QStringLiteral("'(/org/freedesktop/secrets/[^']+)'"));
    for (auto it = path.globalMatch(reply); it.hasNext();)
        paths.append(it.next().captured(1));
    return paths;
}

/// The item's creation time as the Secret Service reports it.
quint64 createdAt(const QString &itemPath)
{
    const QString reply = gdbus({QStringLiteral("--object-path"), itemPath, QStringLiteral("--method"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                 QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Created")});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("uint64 (\\d+)")).match(reply);
    return match.hasMatch() ? match.captured(1).toULongLong() : 0;
}

/// Every file under the folder that contains the text (the keyring's own files live elsewhere).
QStringList filesContaining(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

/// Saves, reads and removes one item, noting the thread that each step resumes in.
QCoro::Task<> roundTrip(KeychainStore store, QString account, QList<QThread *> *resumedIn, std::optional<QString> *read,
                        std::atomic_bool *done)
{
    co_await store.save(QStringLiteral("text"), account);
    resumedIn->append(QThread::currentThread());
    *read = co_await store.read(account);
    resumedIn->append(QThread::currentThread());
    co_await store.remove(account);
    resumedIn->append(QThread::currentThread());
    *done = true;
}

/// Awaits one operation handed in already and notes its label, and a read's text, when it ends.
QCoro::Task<> noteWhenDone(QCoro::Task<std::optional<QString>> read, QString label, QStringList *ended,
                           QMap<QString, std::optional<QString>> *texts)
{
    texts->insert(label, co_await std::move(read));
    ended->append(label);
}

QCoro::Task<> noteWhenDone(QCoro::Task<> operation, QString label, QStringList *ended)
{
    co_await std::move(operation);
    ended->append(label);
}

} // namespace

/// Secure storage against the real Secret Service that the test runner starts.
class TestKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The runner's keyring must answer, or every test below would pass for the wrong reason.
        KeychainStore store(freshService());
        runTask(store.save(QStringLiteral("probe"), QStringLiteral("probe")));
        QCOMPARE(runTask(store.read(QStringLiteral("probe"))), std::optional<QString>(QStringLiteral("probe")));
    }

    void operationsKeepTheirOrder()
    {
        KeychainStore store(freshService());
        const QString account = QStringLiteral("cookie-snapshot");
        // Started without waiting: each one must still see the one before.
        auto first = store.save(QStringLiteral("one"), account);
        auto second = store.save(QStringLiteral("two"), account);
        auto afterSaves = store.read(account);
        auto removal = store.remove(account);
        auto afterRemoval = store.read(account);
        auto third = store.save(QStringLiteral("three"), account);
        auto afterThird = store.read(account);
        QCOMPARE(runTask(std::move(afterSaves)), std::optional<QString>(QStringLiteral("two")));
        QCOMPARE(runTask(std::move(afterRemoval)), std::optional<QString>());
        QCOMPARE(runTask(std::move(afterThird)), std::optional<QString>(QStringLiteral("three")));
    }

    // The session check's read goes ahead of the reads and saves of other items still waiting, but never ahead
    // of one on its own item (it sees the save before it), nor of the operation already running. While the
    // queue is held, nothing is running yet, so it goes ahead of the very first.
    void aReadWantedFirstOvertakesOnlyOtherItems_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("handedIn");
        QTest::addColumn<QStringList>("endOrder");
        QTest::addColumn<std::optional<QString>>("firstRead");

        // clang-format off
        QTest::newRow("ahead of other items")
            << false << QStringList{"save a", "save b", "read b", "first mine"}
            << QStringList{"save a", "first mine", "save b", "read b"} << std::optional<QString>(QStringLiteral("old"));
        QTest::newRow("behind a save of its own item")
            << false << QStringList{"save a", "save mine", "read a", "first mine"}
            << QStringList{"save a", "save mine", "first mine", "read a"} << std::optional<QString>(QStringLiteral("new"));
        QTest::newRow("behind an earlier one wanted first")
            << false << QStringList{"save a", "save b", "first c", "first mine"}
            << QStringList{"save a", "first c", "first mine", "save b"} << std::optional<QString>(QStringLiteral("old"));
        QTest::newRow("held: ahead of the first one handed in")
            << true << QStringList{"save a", "read b", "first mine"}
            << QStringList{"first mine", "save a", "read b"} << std::optional<QString>(QStringLiteral("old"));
        QTest::newRow("held: still behind a save of its own item")
            << true << QStringList{"save mine", "save a", "first mine"}
            << QStringList{"save mine", "first mine", "save a"} << std::optional<QString>(QStringLiteral("new"));
        // clang-format on
    }

    void aReadWantedFirstOvertakesOnlyOtherItems()
    {
        QFETCH(bool, held);
        QFETCH(QStringList, handedIn);
        QFETCH(QStringList, endOrder);
        QFETCH(std::optional<QString>, firstRead);

        KeychainStore store(freshService());
        runTask(store.save(QStringLiteral("old"), QStringLiteral("mine")));
        QStringList ended;
        QMap<QString, std::optional<QString>> texts;
        std::vector<QCoro::Task<>> waits;
        std::optional<KeychainStore::Hold> hold;
        if (held)
            hold.emplace();
        // Handed in together: unless held, the first one is running by the time the others are queued behind it.
        for (const QString &step : handedIn) {
            const QString kind = step.section(u' ', 0, 0);
            const QString account = step.section(u' ', 1);
            if (kind == QLatin1String("save"))
                waits.push_back(noteWhenDone(store.save(QStringLiteral("new"), account), step, &ended));
            else if (kind == QLatin1String("read"))
                waits.push_back(noteWhenDone(store.read(account), step, &ended, &texts));
            else
                waits.push_back(noteWhenDone(store.readFirst(account), step, &ended, &texts));
        }
        hold.reset();
        for (QCoro::Task<> &wait : waits)
            runTask(std::move(wait));
        QCOMPARE(ended, endOrder);
        QCOMPARE(texts.value(QStringLiteral("first mine")), firstRead);
    }

    // The keychain runs on a thread of its own; each caller still resumes in the thread that awaited, be it
    // the main thread or another one with an event loop.
    void operationsResumeInTheCallersThread_data()
    {
        QTest::addColumn<bool>("onWorker");
        // clang-format off
        QTest::newRow("main thread") << false;
        QTest::newRow("worker thread") << true;
        // clang-format on
    }
    void operationsResumeInTheCallersThread()
    {
        QFETCH(bool, onWorker);
        KeychainStore store(freshService());
        QList<QThread *> resumedIn;
        std::optional<QString> read;
        std::atomic_bool done{false};
        QObject context;
        QThread worker;
        const auto stopWorker = qScopeGuard([&worker] {
            worker.quit();
            worker.wait();
        });
        QThread *caller = QThread::currentThread();
        if (onWorker) {
            worker.start();
            context.moveToThread(&worker);
            caller = &worker;
        }
        QMetaObject::invokeMethod(
            &context, [&] { roundTrip(store, QStringLiteral("last-account"), &resumedIn, &read, &done); },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(resumedIn, QList<QThread *>(3, caller));
        QCOMPARE(read, std::optional<QString>(QStringLiteral("text")));
    }

    void itemsAreKeptPerAccountAndService()
    {
        const QString service = freshService();
        KeychainStore store(service);
        runTask(store.save(QStringLiteral("a"), QStringLiteral("last-account")));
        runTask(store.save(QStringLiteral("b"), QStringLiteral("install-id")));
        QCOMPARE(runTask(store.read(QStringLiteral("last-account"))), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(runTask(KeychainStore(freshService()).read(QStringLiteral("last-account"))), std::optional<QString>());
        // Another store object of the same service (another build, another launch) reads the same item.
        QCOMPARE(runTask(KeychainStore(service).read(QStringLiteral("install-id"))),
                 std::optional<QString>(QStringLiteral("b")));
    }

    void missingItemsReadAsNoneAndDeleteQuietly()
    {
        KeychainStore store(freshService());
        QCOMPARE(runTask(store.read(QStringLiteral("never-saved"))), std::optional<QString>());
        runTask(store.remove(QStringLiteral("never-saved")));
        QCOMPARE(runTask(store.read(QStringLiteral("never-saved"))), std::optional<QString>());
    }

    void textSurvivesUnchanged()
    {
        KeychainStore store(freshService());
        const QString text = QStringLiteral("[{\"name\":\"sid\",\"value\":\"a=b;c\"}]\n中文 \"\\ \t");
        runTask(store.save(text, QStringLiteral("cookie-snapshot")));
        QCOMPARE(runTask(store.read(QStringLiteral("cookie-snapshot"))), std::optional<QString>(text));
    }

    void saveReplacesTheItemInPlace()
    {
        // A save must update the one item, not delete it and add another: when the write fails after a
        // delete, the saved session or the install identifier would be gone.
        const QString service = freshService();
        const QString account = QStringLiteral("install-id");
        KeychainStore store(service);
        runTask(store.save(QStringLiteral("first"), account));
        const QStringList before = itemPaths(service, account);
        QCOMPARE(before.size(), 1);
        const quint64 created = createdAt(before.first());
        QVERIFY(created > 0);

        // The Secret Service counts whole seconds: a re-created item would show a later second from here on.
        QTRY_VERIFY_WITH_TIMEOUT(quint64(QDateTime::currentSecsSinceEpoch()) > created, 3000);
        runTask(store.save(QStringLiteral("second"), account));

        const QStringList after = itemPaths(service, account);
        QCOMPARE(after, before);
        QCOMPARE(createdAt(after.first()), created);
        QCOMPARE(runTask(store.read(account)), std::optional<QString>(QStringLiteral("second")));
    }

    void invalidUtf8ReadsAsNone()
    {
        const QString service = freshService();
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=bad"), QStringLiteral("server"), service,
                    QStringLiteral("user"), QStringLiteral("login-credentials"), QStringLiteral("type"),
                    QStringLiteral("plaintext")});
        QVERIFY(tool.waitForStarted());
        tool.write("\xff\xfe\x80");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(itemPaths(service, QStringLiteral("login-credentials")).size(), 1);
        QCOMPARE(runTask(KeychainStore(service).read(QStringLiteral("login-credentials"))), std::optional<QString>());
    }

    void credentialVaultLoads_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("name");
        // clang-format off
        QTest::newRow("name") << QStringLiteral("{\"username\":\"alice\"}") << std::optional<QString>(QStringLiteral("alice"));
        QTest::newRow("extra keys ignored") << QStringLiteral("{\"username\":\"bob\",\"theme\":1}")
                                            << std::optional<QString>(QStringLiteral("bob"));
        QTest::newRow("no username") << QStringLiteral("{\"user\":\"alice\"}") << std::optional<QString>();
        QTest::newRow("username a number") << QStringLiteral("{\"username\":5}") << std::optional<QString>();
        QTest::newRow("empty name") << QStringLiteral("{\"username\":\"\"}") << std::optional<QString>();
        QTest::newRow("not an object") << QStringLiteral("[\"alice\"]") << std::optional<QString>();
        QTest::newRow("not JSON") << QStringLiteral("alice") << std::optional<QString>();
        // clang-format on
    }

    void credentialVaultLoads()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, name);
        KeychainStore store(freshService());
        runTask(store.save(stored, QString::fromLatin1(CredentialVault::ItemName)));
        const std::optional<SavedCredentials> loaded = runTask(CredentialVault(store).load());
        QCOMPARE(loaded ? std::optional(loaded->username) : std::nullopt, name);
    }

    void credentialVaultSavesTrimmedNamesOnly()
    {
        KeychainStore store(freshService());
        const QString item = QString::fromLatin1(CredentialVault::ItemName);
        CredentialVault vault(store);
        QCOMPARE(runTask(vault.load()), std::optional<SavedCredentials>());

        runTask(vault.save(QStringLiteral(" \tadmin 中 \t")));
        QCOMPARE(runTask(store.read(item)), std::optional<QString>(QStringLiteral("{\"username\":\"admin 中\"}")));

        // Blanks only: nothing is stored and the remembered name stays.
        runTask(vault.save(QStringLiteral(" \t ")));
        QCOMPARE(runTask(vault.load()), std::optional(SavedCredentials{QStringLiteral("admin 中")}));

        // Only blanks are trimmed; a line break is part of the name and survives JSON.
        runTask(vault.save(QStringLiteral("a\"b\n")));
        QCOMPARE(runTask(vault.load()), std::optional(SavedCredentials{QStringLiteral("a\"b\n")}));
    }

    void installIdIsMadeOnceAndKept()
    {
        KeychainStore store(freshService());
        DeviceIdentity identity(store);
        const QString made = runTask(identity.installId());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                     .match(made)
                     .hasMatch(),
                 qPrintable(made));
        QCOMPARE(runTask(store.read(QString::fromLatin1(DeviceIdentity::InstallIdItem))), std::optional(made));
        QCOMPARE(runTask(DeviceIdentity(store).installId()), made);

        // An empty stored identifier counts as none.
        KeychainStore emptyStore(freshService());
        runTask(emptyStore.save(QString(), QString::fromLatin1(DeviceIdentity::InstallIdItem)));
        QVERIFY(!runTask(DeviceIdentity(emptyStore).installId()).isEmpty());
    }

    void descriptorAndFingerprint()
    {
        KeychainStore store(freshService());
        DeviceIdentity identity(store);
        const QString installId = runTask(identity.installId());
        const QString descriptor = runTask(identity.descriptor());
        const QStringList parts = descriptor.split(u'|');
        QCOMPARE(parts.size(), 13);
        QCOMPARE(parts.at(10), QStringLiteral("phone"));
        QCOMPARE(parts.at(11), QStringLiteral("vantrel-ios"));
        QCOMPARE(parts.at(12), installId);
        // Headless: no screen, so its size and scale are 0.
        QCOMPARE(parts.mid(5, 3), QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        for (int i : {8, 9})
            QVERIFY2(parts.at(i).toLongLong() > 0, qPrintable(parts.at(i)));

        const QString fingerprint = runTask(identity.fingerprint());
        QCOMPARE(fingerprint, Hashing::sha256Hex(descriptor));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(fingerprint).hasMatch());
        QCOMPARE(runTask(identity.fingerprint()), fingerprint);
        // Another install on the same device has another fingerprint.
        QVERIFY(runTask(DeviceIdentity(KeychainStore(freshService())).fingerprint()) != fingerprint);
    }

    // The application can end with calls still waiting: each is resumed with the cancellation, so its frame
    // and what the frame holds are freed, and a call made afterwards fails at once instead of waiting for ever.
    void endingTheApplicationResumesWaitingCalls()
    {
        QProcess probe;
        probe.start(QStringLiteral(VANTREL_KEYCHAIN_EXIT_PROBE), {freshService()});
        QVERIFY(probe.waitForFinished(60000));
        const QString report = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 qPrintable(QString::fromUtf8(probe.readAllStandardError())));
        QCOMPARE(report.split(u'\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("read 0"), QStringLiteral("cancelled 1"), QStringLiteral("cancelled 2"),
                              QStringLiteral("cancelled 3"), QStringLiteral("cancelled 4"),
                              QStringLiteral("freed 5 of 5")}));
    }

    void nothingReachesPlainFiles()
    {
        const QByteArray marker = "secret-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        KeychainStore store(freshService());
        runTask(store.save(QString::fromLatin1(marker), QStringLiteral("cookie-snapshot")));
        runTask(CredentialVault(store).save(QString::fromLatin1(marker)));
        QCOMPARE(runTask(store.read(QStringLiteral("cookie-snapshot"))), std::optional(QString::fromLatin1(marker)));

        QSettings settings;
        QVERIFY(settings.allKeys().isEmpty());
        for (const QByteArray &variable : {QByteArrayLiteral("HOME"), QByteArrayLiteral("XDG_CONFIG_HOME")}) {
            const QString folder = qEnvironmentVariable(variable.constData());
            QVERIFY(!folder.isEmpty());
            QCOMPARE(filesContaining(folder, marker), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
