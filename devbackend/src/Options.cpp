/*
 * Turns the command line into an Options value, starting from the defaults in the struct and
 * overwriting them one argument at a time. Values are range-checked as they are read, while rules
 * that span several options are checked after the loop, so the order of the arguments does not
 * matter to them. The first problem ends parsing with nullopt and a message that carries the usage
 * text, so a caller never sees a half-filled Options.
 */
#include "Options.h"

#include <QDir>

namespace devbackend {

// The list is built on the first call and shared from then on, so the returned reference stays
// valid for the rest of the run. parseOptions() refuses a sub-account permission that is neither
// in this list nor a "software_" key, so a new permission has to be added here before it can be
// granted.
const QStringList &knownPermissions()
{
    static const QStringList perms{QStringLiteral("card_create"),
                                   QStringLiteral("card_view_all"),
                                   QStringLiteral("card_edit"),
                                   QStringLiteral("card_ban"),
                                   QStringLiteral("card_delete"),
                                   QStringLiteral("blacklist_manage"),
                                   QStringLiteral("verification_logs_view")};
    return perms;
}

QString usageText()
{
    // The defaults quoted here are plain text, not read from Options, so changing an initializer
    // there means changing this text too. For example, 25165824 is the 24 * 1024 * 1024 of
    // maxBodyBytes.
    return QStringLiteral(
        "usage: vantrel-devbackend [options]\n"
        "  --port N               port on 127.0.0.1 (0: pick a free one); default 8443\n"
        "  --cert FILE --key FILE TLS certificate and key (PEM); made self-signed when both are absent\n"
        "  --make-cert            only make the certificate and key files (when absent), then exit\n"
        "  --admin USER:PASS      super-administrator; default admin:admin123\n"
        "  --vendor USER:PASS     ordinary vendor account; default vendor:vendor123\n"
        "  --sub USER:PASS        sub-account of the vendor; default sub:sub123\n"
        "  --sub-permissions LIST comma-separated permissions of the sub-account;\n"
        "                         default card_create,card_view_all,verification_logs_view\n"
        "  --cards N              number of demo cards; default 360\n"
        "  --latency-ms M         delay every reply by M ms (other connections go on); default 0\n"
        "  --no-update            the update check offers no update\n"
        "  --force-update         the update check offers a forced update\n"
        "  --test-hooks           enable POST /__test/... (loopback only)\n"
        "  --idle-timeout S       close connections idle for S seconds; default 30\n"
        "  --max-body BYTES       largest request body; default 25165824\n"
        "  --mail-code CODE       the e-mail verification code that send-code issues; default 123456\n");
}

namespace {

// Splits at the first colon, so a password may contain colons but a user name may not: "bob:a:b"
// gives user "bob" and password "a:b". Returns false for an empty name, an empty password or a
// name with surrounding spaces. In the last case *out has already been written, so the caller must
// drop it on failure.
bool parseCredentials(const QString &value, Credentials *out)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    // No colon gives -1 and a leading colon gives 0, so one comparison covers both; the second
    // refuses "bob:", which has nothing after the colon.
    if (colon <= 0 || colon == value.size() - 1)
        return false;
    out->username = value.left(colon);
    out->password = value.mid(colon + 1);
    return !out->username.trimmed().isEmpty() && out->username == out->username.trimmed();
}

// Accepts min and max themselves and leaves *out alone on failure. Reading into 64 bits first
// means that a number too large for the option's own type is refused by the range test instead of
// being cut short by the caller's cast.
bool parseInt(const QString &value, qint64 min, qint64 max, qint64 *out)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < min || n > max)
        return false;
    *out = n;
    return true;
}

} // namespace

// Both pointers are written without a null test, so they must be valid. *helpRequested is reset on
// entry, which lets a caller tell a request for help from a real error, as both return nullopt
// with *error set. On success *error is not touched.
std::optional<Options> parseOptions(const QStringList &args, QString *error, bool *helpRequested)
{
    Options o;
    *helpRequested = false;
#ifdef VANTREL_DEVBACKEND_DEFAULT_TLS_DIR
    // With the macro defined at build time, the default files lie in that directory whatever the
    // working directory is; otherwise they are relative to the working directory.
    o.certPath =
        QDir(QStringLiteral(VANTREL_DEVBACKEND_DEFAULT_TLS_DIR)).filePath(QStringLiteral("devbackend-cert.pem"));
    o.keyPath = QDir(QStringLiteral(VANTREL_DEVBACKEND_DEFAULT_TLS_DIR)).filePath(QStringLiteral("devbackend-key.pem"));
#else
    o.certPath = QStringLiteral("devbackend-cert.pem");
    o.keyPath = QStringLiteral("devbackend-key.pem");
#endif
    bool noUpdate = false;
    bool forceUpdate = false;

    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args.at(i);
        QString value;
        bool hasInlineValue = false;
        // Accepts "--name=value" as well as "--name value". Only the first '=' splits, so
        // "--admin=joe:x=y" gives the name "--admin" and the value "joe:x=y".
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (name.startsWith(QLatin1String("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasInlineValue = true;
        }
        // Fetches the value of the current option from the inline part or from the next argument.
        // The second case advances i, so the loop does not read the value again as an option; call
        // it at most once per option. The next argument is taken even if it starts with "--".
        auto takeValue = [&](QString *out) {
            if (hasInlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            *out = args.at(++i);
            return true;
        };
        // By now name has lost any inline value, so the message names the option alone. Returning
        // std::nullopt lets each branch fail with a single return statement.
        auto bad = [&](const QString &what) {
            *error = QStringLiteral("%1: %2\n%3").arg(name, what, usageText());
            return std::nullopt;
        };
        qint64 n = 0;
        QString v;

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            *helpRequested = true;
            *error = usageText();
            return std::nullopt;
        } else if (name == QLatin1String("--port")) {
            // Port 0 passes, since it asks for any free port. The upper bound of 65535 makes the
            // cast to quint16 lossless.
            if (!takeValue(&v) || !parseInt(v, 0, 65535, &n))
                return bad(QStringLiteral("expects a port number"));
            o.port = quint16(n);
        } else if (name == QLatin1String("--cert")) {
            if (!takeValue(&v) || v.isEmpty())
                return bad(QStringLiteral("expects a file"));
            o.certPath = v;
        } else if (name == QLatin1String("--key")) {
            if (!takeValue(&v) || v.isEmpty())
                return bad(QStringLiteral("expects a file"));
            o.keyPath = v;
        } else if (name == QLatin1String("--make-cert")) {
            o.makeCertOnly = true;
        } else if (name == QLatin1String("--admin") || name == QLatin1String("--vendor")
                   || name == QLatin1String("--sub")) {
            // The three account options differ only in the member they fill. parseCredentials()
            // may write to it before failing, which does no harm because o is discarded on that
            // path.
            Credentials *target = name == QLatin1String("--admin")    ? &o.admin
                                  : name == QLatin1String("--vendor") ? &o.vendor
                                                                      : &o.sub;
            if (!takeValue(&v) || !parseCredentials(v, target))
                return bad(QStringLiteral("expects USER:PASS"));
        } else if (name == QLatin1String("--sub-permissions")) {
            if (!takeValue(&v))
                return bad(QStringLiteral("expects a list"));
            // The given list replaces the default permissions instead of adding to them. An empty
            // value, as in "--sub-permissions=", therefore leaves the sub-account with none.
            QStringList perms;
            for (const QString &p : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString key = p.trimmed();
                // Keys with this prefix cannot be listed in advance, so whatever follows the
                // prefix is accepted unchecked. In "card_edit, software_3" the first key passes
                // through knownPermissions() and the second, once trimmed, through the prefix.
                const bool grant = key.startsWith(QLatin1String("software_"));
                if (!grant && !knownPermissions().contains(key))
                    return bad(QStringLiteral("unknown permission %1").arg(key));
                perms.append(key);
            }
            o.subPermissions = perms;
        } else if (name == QLatin1String("--cards")) {
            // The limits here and for the latency and idle timeout lie well inside the range of
            // int, which the casts below them rely on.
            if (!takeValue(&v) || !parseInt(v, 0, 2000000, &n))
                return bad(QStringLiteral("expects 0 to 2000000"));
            o.cards = int(n);
        } else if (name == QLatin1String("--latency-ms")) {
            if (!takeValue(&v) || !parseInt(v, 0, 600000, &n))
                return bad(QStringLiteral("expects 0 to 600000"));
            o.latencyMs = int(n);
        } else if (name == QLatin1String("--no-update")) {
            noUpdate = true;
        } else if (name == QLatin1String("--force-update")) {
            forceUpdate = true;
        } else if (name == QLatin1String("--test-hooks")) {
            o.testHooks = true;
        } else if (name == QLatin1String("--idle-timeout")) {
            if (!takeValue(&v) || !parseInt(v, 1, 86400, &n))
                return bad(QStringLiteral("expects 1 to 86400 seconds"));
            o.idleTimeoutSeconds = int(n);
        } else if (name == QLatin1String("--max-body")) {
            // The LL suffix makes the product a 64-bit value, matching parseInt(); it comes to the
            // 536870912 named in the message.
            if (!takeValue(&v) || !parseInt(v, 1024, 512LL * 1024 * 1024, &n))
                return bad(QStringLiteral("expects 1024 to 536870912"));
            o.maxBodyBytes = n;
        } else if (name == QLatin1String("--mail-code")) {
            // Trimming serves only to refuse a blank code. The length limit of 32 applies to the
            // text as typed, and that text is stored with any spaces around it.
            if (!takeValue(&v) || v.trimmed().isEmpty() || v.size() > 32)
                return bad(QStringLiteral("expects a code"));
            o.mailCode = v;
        } else {
            *error = QStringLiteral("unknown option %1\n%2").arg(args.at(i), usageText());
            return std::nullopt;
        }
    }
    // Checked after the loop, so the pair is refused in either order.
    if (noUpdate && forceUpdate) {
        *error = QStringLiteral("--no-update and --force-update exclude each other\n") + usageText();
        return std::nullopt;
    }
    o.update = noUpdate ? UpdateMode::None : forceUpdate ? UpdateMode::Forced : UpdateMode::Optional;
    const QStringList names{o.admin.username, o.vendor.username, o.sub.username};
    // The set drops equal names, so fewer than three entries means a clash. Defaults count as
    // well: "--vendor admin:x" alone fails, because the administrator is still called "admin". The
    // comparison is case-sensitive.
    if (QSet<QString>(names.begin(), names.end()).size() != 3) {
        *error = QStringLiteral("the three demo accounts need different user names\n") + usageText();
        return std::nullopt;
    }
    return o;
}

} // namespace devbackend
