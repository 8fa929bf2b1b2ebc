#include "UpdatePrompt.h"

#include "APIClient.h"
#include "LinkOpener.h"
#include "Pasteboard.h"
#include "SafeLink.h"
#include "ToastCenter.h"

UpdatePrompt::UpdatePrompt(QObject *parent) : QObject(parent) {}

std::optional<QUrl> UpdatePrompt::resolveLink(const QString &raw, const QUrl &baseUrl)
{
    if (raw.startsWith(QLatin1String("http://")) || raw.startsWith(QLatin1String("https://"))) {
        const QUrl url(raw, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (!raw.startsWith(u'/'))
        return std::nullopt;

    // The rest is a path on the back end: split off query and fragment ourselves, so "?" and "#" keep
    // their meaning and a leading "//" cannot name another host.
    QString rest = raw.mid(1);
    std::optional<QString> fragment;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    std::optional<QString> query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }

    QUrl url = baseUrl;
    QString path = baseUrl.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + rest, QUrl::TolerantMode);
    // A null text clears the part; an empty one keeps a bare "?" or "#".
    url.setQuery(query.value_or(QString()), QUrl::TolerantMode);
    url.setFragment(fragment.value_or(QString()), QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

UpdatePrompt::Decision UpdatePrompt::decide(const QString &updateURL, const Settings &settings)
{
    const QString raw = updateURL.trimmed();
    const std::optional<QUrl> link = resolveLink(raw, settings.baseUrl);
    if (link && SafeLink::allowed(*link, settings))
        return {Decision::Open, *link, {}};
    const QString text = link ? link->toString(QUrl::FullyEncoded) : raw;
    if (text.isEmpty())
        return {};
    return {Decision::Copy, {}, text};
}

void UpdatePrompt::download(const QString &updateURL)
{
    Decision decision = decide(updateURL, APIClient::shared()->settings());
    // A link the opener's own check refuses goes the way of any refused link.
    if (decision.kind == Decision::Open && !LinkOpener::isAllowed(decision.url))
        decision = {Decision::Copy, {}, decision.url.toString(QUrl::FullyEncoded)};
    switch (decision.kind) {
    case Decision::Open:
        // Allowed, yet the system may fail to open it (no web browser): then it is copied and the toast says so.
        openLink(decision.url, {}, CopiedText);
        break;
    case Decision::Copy:
        Pasteboard::copyText(decision.text);
        ToastCenter::shared()->show(QString::fromUtf16(CopiedText), ToastStyle::Info);
        break;
    case Decision::Nothing: break;
    }
}

int UpdatePrompt::detentHeight(const QString &updateContent) { return updateContent.isEmpty() ? 310 : 480; }
