/*
 * Builds complete HTML pages as strings, without reading any state of the back end. Each page
 * function assembles its own body and passes it through shell(), directly or by way of
 * adminPage(), which adds the CSRF meta tag. Escaping is split between the layers: titles and
 * messages are taken as plain text, whereas arguments that hold HTML are inserted as they are.
 */
#include "Pages.h"

namespace devbackend {

namespace {

// Only the title is escaped here; head and body must already be valid HTML. The three-argument
// arg() fills all the markers in one pass, so a "%1" inside the body is left as text and not
// replaced.
QString shell(const QString &title, const QString &head, const QString &body)
{
    return QStringLiteral("<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">%2"
                          "<title>%1 - Vantrel 管理后台</title>"
                          "<style>body{font-family:sans-serif;margin:2em;max-width:48em}"
                          ".alert{padding:.8em 1em;border-radius:6px;margin:1em 0}"
                          ".alert-danger{background:#fdecea;color:#8a1f11}"
                          ".alert-info{background:#eef4fb;color:#1d3f66}</style>"
                          "</head><body>%3</body></html>\n")
        .arg(title.toHtmlEscaped(), head, body);
}

} // namespace

// The user name is put back into the form so that a refused sign-in does not lose it; the password
// field is left blank. An empty alert produces no box at all.
QString loginPage(const QString &alert, const QString &username)
{
    QString body = QStringLiteral("<h1>登录</h1>");
    if (!alert.isEmpty())
        body += QStringLiteral("<div class=\"alert alert-danger\">%1</div>").arg(alert.toHtmlEscaped());
    body +=
        QStringLiteral(
            "<form method=\"post\" action=\"/admin/login\">"
            "<p><label>用户名 <input name=\"username\" value=\"%1\" autocomplete=\"username\"></label></p>"
            "<p><label>密码 <input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label></p>"
            "<input type=\"hidden\" name=\"password_enc\"><input type=\"hidden\" name=\"rsa_key_id\">"
            "<input type=\"hidden\" name=\"device_fp\"><input type=\"hidden\" name=\"turnstile_token\">"
            "<p><label><input type=\"checkbox\" name=\"remember_me\" value=\"1\" checked> 记住我</label></p>"
            "<p><button type=\"submit\">登录</button></p></form>")
            .arg(username.toHtmlEscaped());
    return shell(QStringLiteral("登录"), {}, body);
}

// Pass the title unescaped: it is escaped once for the heading here and once for the title element
// in shell(), so escaping it beforehand would show entities to the reader. bodyHtml is inserted
// unchanged and must be HTML.
QString adminPage(const QString &title, const QByteArray &csrf, const QString &bodyHtml)
{
    const QString head = QStringLiteral("<meta name=\"csrf-token\" content=\"%1\">").arg(QString::fromLatin1(csrf));
    return shell(title, head, QStringLiteral("<h1>%1</h1>").arg(title.toHtmlEscaped()) + bodyHtml);
}

QString alertPage(const QString &title, const QString &message)
{
    // The alert stands before the heading, and the message and title are both plain text that gets
    // escaped here.
    return shell(title, {},
                 QStringLiteral("<div class=\"alert alert-danger\">%1</div><h1>%2</h1>")
                     .arg(message.toHtmlEscaped(), title.toHtmlEscaped()));
}

QString importPreviewPage(const QByteArray &csrf, const ImportPreview &p, const QStringList &hiddenFieldsHtml)
{
    // The count comes before anything the vendor typed or named, so no echoed text can pass for it; what
    // is echoed is escaped by the caller (the hidden fields) or here.
    QString body = QStringLiteral("<form method=\"post\" action=\"/admin/card/import\">"
                                  "<button type=\"submit\" name=\"action\" value=\"confirm\">确认导入 %1 条</button>")
                       .arg(p.importable);
    // The token travels twice: in this field, so that a plain form post carries it, and in the
    // meta tag that adminPage() adds for scripts.
    body += QStringLiteral("<input type=\"hidden\" name=\"csrf_token\" value=\"%1\">")
                .arg(QString::fromLatin1(csrf).toHtmlEscaped());
    // These fields must stay inside the form, or the confirming post would arrive without the data
    // of the import.
    body += hiddenFieldsHtml.join(QString());
    body += QStringLiteral("</form>");
    body += QStringLiteral("<div class=\"alert alert-info\">实例「%1」，有效期 %2。可导入 %3 条，"
                           "重复 %4 条，格式不符 %5 条。</div>")
                .arg(p.softwareName.toHtmlEscaped(), p.durationText.toHtmlEscaped())
                .arg(p.importable)
                .arg(p.duplicates)
                .arg(p.invalid);
    body += QStringLiteral("<ul>");
    // Shows whatever keys the caller chose as a sample; the counts above come from their own
    // fields and do not depend on how many keys are listed.
    for (const QString &k : p.sample)
        body += QStringLiteral("<li><code>%1</code></li>").arg(k.toHtmlEscaped());
    body += QStringLiteral("</ul>");
    return adminPage(QStringLiteral("导入预览"), csrf, body);
}

} // namespace devbackend
