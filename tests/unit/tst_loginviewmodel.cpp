/*
 * Tests the sign-in screen's model without a server. The model's sign-in is replaced by a
 * coroutine that records its arguments and waits on a gate, so a test can look at the model while
 * a sign-in is open and then choose how it ends. A fixture gives each test its own keychain
 * service, preferences file, session store and toast centre, and makes the last two the shared
 * ones before it builds the model. The usual path is fill, submit, check, release, then wait until
 * the model is no longer submitting.
 */
#include "APIClient.h"
#include "DeviceIdentity.h"
#include "LoginViewModel.h"
#include "RunTask.h"
#include "SessionStore.h"
#include "ToastCenter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <QCoroSignal>

namespace {
const QString credentialsItem = QString::fromLatin1(CredentialVault::ItemName);
const QString accountItem = QString::fromLatin1(SessionStore::AccountKey);

/// Holds a sign-in open until the test lets it finish with the answer it chose.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Read only after the release, so a test may set it while the sign-in is already waiting. A
    // text is the error message; none, the default, means success.
    std::optional<QString> answer;
    // One name and password pair for each sign-in started, added before the wait, so the count can
    // be checked while the sign-in is still open.
    QList<QPair<QString, QString>> calls;
    // The signal is not remembered: a release before submit() is lost and the sign-in would go on
    // waiting. With nothing waiting it does no harm.
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// The arguments are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first wait. The gate is a QPointer, tested again on resuming
// before its answer is read.
QCoro::Task<std::optional<QString>> gatedSignIn(QPointer<Gate> gate, QString username, QString password)
{
    gate->calls.append({username, password});
    co_await qCoro(gate.data(), &Gate::released);
    co_return gate ? gate->answer : std::nullopt;
}

// Members are destroyed in reverse order, so the model goes first, then the gate and toast, and
// the session store before the client whose pointer it was given. Keep that order when adding
// members.
struct Fixture {
    QTemporaryDir dir;
    Settings settings;
    std::unique_ptr<APIClient> client;
    // A fresh service name for each fixture keeps items of one test, or of a run that stopped
    // early, out of the next.
    KeychainStore keychain{QStringLiteral("com.vantrel.test.login.")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<SessionStore> session;
    ToastCenter toast;
    Gate gate;
    std::unique_ptr<LoginViewModel> model;

    /// `account` is the last signed-in name the store finds; `stored` the "login-credentials" text.
    explicit Fixture(const QString &account = QString(), const std::optional<QString> &stored = std::nullopt)
    {
        settings.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:1"));
        settings.keychainService = keychain.service();
        settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        client = std::make_unique<APIClient>(settings);
        // Both items are saved before the session store and the model are made, because each may
        // look in the keychain as it starts.
        if (!account.isEmpty())
            runTask(keychain.save(account, accountItem));
        if (stored)
            runTask(keychain.save(*stored, credentialsItem));
        session = std::make_unique<SessionStore>(client.get(), keychain, defaults);
        if (!account.isEmpty())
            QTRY_COMPARE(session->account(), account);
        // The model is given neither object, so the shared ones must be in place before it is
        // made.
        SessionStore::setShared(session.get());
        ToastCenter::setShared(&toast);
        model = std::make_unique<LoginViewModel>();
        model->setSignIn([g = QPointer<Gate>(&gate)](QString u, QString p) { return gatedSignIn(g, u, p); });
    }
    ~Fixture() // NOLINT(bugprone-exception-escape): a failed clean-up should stop the run
    {
        // The service name is never used again, so items left here would stay in the keychain for
        // good.
        runTask(keychain.remove(credentialsItem));
        runTask(keychain.remove(accountItem));
    }

    [[nodiscard]] std::optional<QString> storedName() const
    {
        const auto saved = runTask(CredentialVault(keychain).load());
        return saved ? std::optional<QString>(saved->username) : std::nullopt;
    }
    // The item as it lies in the keychain, not passed through the vault, so a test can tell
    // whether it exists at all and what text it holds.
    [[nodiscard]] std::optional<QString> storedText() const { return runTask(keychain.read(credentialsItem)); }

    void fill(const QString &name, const QString &password)
    {
        model->setUsername(name);
        model->setPassword(password);
    }
    /// Starts a sign-in and lets it finish with `answer` (none: success).
    void signInWith(const std::optional<QString> &answer)
    {
        gate.answer = answer;
        model->submit();
        // Without this check, a submit() that did nothing would pass the wait below at once.
        QVERIFY(model->isSubmitting());
        gate.release();
        QTRY_VERIFY(!model->isSubmitting());
    }
};
} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

/// The sign-in screen's rules: when it may submit, what it sends, and how it remembers the account name.
class TestLoginViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canSubmit_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("expected");
        // clang-format off
        QTest::newRow("both filled") << "vendor" << "vendor123" << true;
        QTest::newRow("empty name") << "" << "x" << false;
        QTest::newRow("name of blanks") << " \t " << "x" << false;
        // Only spaces and tabs are cut from the name. QString::trimmed() would also cut the line
        // break, leave an empty name and break this row.
        QTest::newRow("line break is not a blank") << "\n" << "x" << true;
        QTest::newRow("empty password") << "vendor" << "" << false;
        QTest::newRow("password of blanks counts") << "vendor" << "   " << true;
        // clang-format on
    }
    void canSubmit()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, expected);
        Fixture f;
        QSignalSpy changed(f.model.get(), &LoginViewModel::canSubmitChanged);
        f.fill(username, password);
        QCOMPARE(f.model->canSubmit(), expected);
        // The name alone does not make the form complete, so a good row changes the value once,
        // when the password is set; a bad row never does.
        QCOMPARE(changed.count(), expected ? 1 : 0);

        f.model->submit();
        QCOMPARE(f.gate.calls.size(), expected ? 1 : 0);
        QCOMPARE(f.model->isSubmitting(), expected);
        // Lets an open sign-in finish before the fixture goes. In the rows that cannot submit
        // nothing is waiting, and the wait below ends at once.
        f.gate.release();
        QTRY_VERIFY(!f.model->isSubmitting());
    }

    void sendsTrimmedNameAndPasswordAsTyped()
    {
        Fixture f;
        f.fill(QStringLiteral(" \tvendor  "), QStringLiteral("  pass word "));
        // Focus is set first so that the check after submit() shows it being cleared.
        f.model->setFocusedField(LoginViewModel::Field::Password);
        f.model->submit();
        QCOMPARE(f.model->focusedField(), LoginViewModel::Field::None);
        f.model->submit(); // a second press while one runs does nothing
        QCOMPARE(f.gate.calls.size(), 1);
        QCOMPARE(f.gate.calls.first().first, QStringLiteral("vendor"));
        QCOMPARE(f.gate.calls.first().second, QStringLiteral("  pass word "));
        f.gate.release();
        QTRY_VERIFY(!f.model->isSubmitting());
    }

    void failureKeepsEverything()
    {
        Fixture f;
        // The model was made while the keychain was empty, so its box is unticked despite this
        // item, and the toggle below ticks it.
        runTask(CredentialVault(f.keychain).save(QStringLiteral("earlier")));
        f.fill(QStringLiteral("vendor"), QStringLiteral("wrong"));
        f.model->toggleRemember(); // ticked now, stored "vendor" at once (both inputs filled)
        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("vendor")));
        // Puts the old name back over "vendor". Otherwise the later check could not tell a failed
        // sign-in that stored the name from one that left the item alone.
        runTask(CredentialVault(f.keychain).save(QStringLiteral("earlier")));

        f.signInWith(QStringLiteral("用户名或密码错误"));
        QVERIFY(f.model->hasError());
        QCOMPARE(f.model->errorMessage(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(f.model->password(), QStringLiteral("wrong"));
        QVERIFY(f.model->rememberCredentials());
        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("earlier")));
        QVERIFY(!f.toast.isShown());

        // The next submission clears the banner while it runs.
        f.model->submit();
        QVERIFY(!f.model->hasError());
        f.gate.release();
        QTRY_VERIFY(!f.model->isSubmitting());
    }

    void successRemembersOrForgets_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("ticked") << true << std::optional<QString>(QStringLiteral("vendor"))
                                << QStringLiteral("登录成功，账号已保存");
        QTest::newRow("unticked") << false << std::optional<QString>() << QStringLiteral("登录成功");
        // clang-format on
    }
    void successRemembersOrForgets()
    {
        QFETCH(bool, remember);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, toast);
        // A name left from an earlier session: the box starts ticked.
        Fixture f(QString(), QStringLiteral(R"({"username":"earlier"})"));
        runTask(f.model->prepareTask());
        QVERIFY(f.model->rememberCredentials());
        if (!remember) {
            // Unticking deletes "earlier" at once, before any sign-in, so the success that follows
            // has nothing left to forget.
            f.model->toggleRemember();
            QCOMPARE(f.storedText(), std::optional<QString>());
        }
        f.fill(QStringLiteral(" vendor"), QStringLiteral("vendor123"));

        f.signInWith(std::nullopt);
        // In the ticked row the item goes from "earlier" to "vendor", without the typed leading
        // blank. The comparison is retried, so the write need not be done when the submission
        // ends.
        QTRY_COMPARE(f.storedName(), stored);
        QCOMPARE(f.model->password(), QString());
        QCOMPARE(f.model->rememberCredentials(), remember);
        QCOMPARE(f.toast.text(), toast);
        QCOMPARE(f.toast.style(), ToastStyle::Success);
    }

    // The values taken at the start decide: unticking during the sign-in deletes now and stores again after.
    void rememberValueIsTakenAtTheStart()
    {
        Fixture f;
        f.fill(QStringLiteral("vendor"), QStringLiteral("vendor123"));
        f.model->toggleRemember();
        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("vendor")));

        f.gate.answer = std::nullopt;
        f.model->submit();
        f.model->toggleRemember();
        QCOMPARE(f.storedText(), std::optional<QString>());
        // Changed while the sign-in is open: the name stored afterwards must still be "vendor",
        // the one that was sent.
        f.model->setUsername(QStringLiteral("someone-else"));
        f.gate.release();
        QTRY_VERIFY(!f.model->isSubmitting());

        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("vendor")));
        // The box was unticked midway, yet success sets it back to the value taken at submit().
        QVERIFY(f.model->rememberCredentials());
        QCOMPARE(f.toast.text(), QStringLiteral("登录成功，账号已保存"));
    }

    // On success the screen has already gone; the remembering and the toast still happen.
    void successStepsOutliveTheScreen()
    {
        Fixture f;
        f.fill(QStringLiteral("vendor"), QStringLiteral("vendor123"));
        f.model->toggleRemember();
        // Ticking the complete form has already stored "vendor". Removing it means the last check
        // can pass only if the sign-in stores it again.
        runTask(f.keychain.remove(credentialsItem));
        f.gate.answer = std::nullopt;
        f.model->submit();
        // Destroys the model while its sign-in waits. The gate belongs to the fixture, so the
        // release still reaches the coroutine, and the steps after it must not need the model.
        f.model.reset();
        f.gate.release();
        // There is no model left to ask whether it is submitting, so the toast marks the end.
        QTRY_COMPARE(f.toast.text(), QStringLiteral("登录成功，账号已保存"));
        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("vendor")));
    }

    void rememberToggle()
    {
        Fixture f;
        f.model->setUsername(QStringLiteral(" vendor "));
        f.model->toggleRemember(); // no password yet: nothing stored
        QVERIFY(f.model->rememberCredentials());
        QCOMPARE(f.storedText(), std::optional<QString>());

        f.model->toggleRemember();
        f.model->setPassword(QStringLiteral("p"));
        f.model->toggleRemember(); // complete form: stored at once, trimmed
        QCOMPARE(f.storedName(), std::optional<QString>(QStringLiteral("vendor")));
        // Looks at the raw text, since the vault's result would not show a password written beside
        // the name.
        QVERIFY(!f.storedText()->contains(QLatin1String("password")));

        f.model->toggleRemember(); // unticked: deleted at once
        QVERIFY(!f.model->rememberCredentials());
        QCOMPARE(f.storedText(), std::optional<QString>());
        // Ticking and unticking touch only the keychain; neither starts a sign-in.
        QVERIFY(f.gate.calls.isEmpty());
    }

    void prepareFillsTheForm_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<LoginViewModel::Field>("focus");
        // Whether the raw item is still in the keychain after preparing; false also where there
        // was none to begin with.
        QTest::addColumn<bool>("itemKept");

        // clang-format off
        QTest::newRow("remembered name") << "vendor" << std::optional<QString>(R"({"username":"admin"})")
                                         << "admin" << true << LoginViewModel::Field::Password << true;
        QTest::newRow("last account only") << "vendor" << std::optional<QString>() << "vendor" << false
                                           << LoginViewModel::Field::Password << false;
        // With no name to fill in, focus goes to the name; in the other rows the name is known and
        // focus goes to the password.
        QTest::newRow("neither") << "" << std::optional<QString>() << "" << false << LoginViewModel::Field::Username
                                 << false;
        // An empty name does not count as remembered: the box is unticked and the last account
        // "vendor" is used, but the item stays.
        QTest::newRow("empty remembered name") << "vendor" << std::optional<QString>(R"({"username":""})")
                                               << "vendor" << false << LoginViewModel::Field::Password << true;
        // Read when the screen was made, so ticked; then deleted unread, and the last account fills in.
        QTest::newRow("legacy item with a password")
            << "vendor" << std::optional<QString>(R"({"username":"admin","password":"admin123"})") << "vendor"
            << true << LoginViewModel::Field::Password << false;
        // clang-format on
    }
    void prepareFillsTheForm()
    {
        QFETCH(QString, account);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, username);
        QFETCH(bool, remember);
        QFETCH(LoginViewModel::Field, focus);
        QFETCH(bool, itemKept);
        Fixture f(account, stored);
        // Set beforehand so that the check below shows prepareTask() clearing it.
        f.defaults.setFlag(QString::fromLatin1(SessionStore::ManualSignOutKey), true);
        f.model->setPassword(QStringLiteral("typed"));

        runTask(f.model->prepareTask());
        QCOMPARE(f.model->username(), username);
        QCOMPARE(f.model->rememberCredentials(), remember);
        QCOMPARE(f.model->focusedField(), focus);
        QCOMPARE(f.storedText().has_value(), itemKept);
        QVERIFY(!f.defaults.flag(QString::fromLatin1(SessionStore::ManualSignOutKey)));
        // The typed password must be gone when a stored name was used. The legacy row skips this,
        // as its item has been deleted by then.
        if (stored && f.storedName())
            QCOMPARE(f.model->password(), QString());

        // Only once per screen.
        f.model->setUsername(QStringLiteral("changed"));
        // A second run would put the prepared name back over "changed" if it filled the form
        // again.
        runTask(f.model->prepareTask());
        QCOMPARE(f.model->username(), QStringLiteral("changed"));
    }
};

// The moc output is included below because classes with Q_OBJECT are defined in this source file,
// not in a header.
QTEST_MAIN(TestLoginViewModel)
#include "tst_loginviewmodel.moc"
