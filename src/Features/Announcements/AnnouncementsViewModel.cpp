/*
 * Loads the announcements and sends their changes to the admin API. A load ends in a step that
 * fills both the local list and the row model, so the two hold the same reply. Create and update
 * go through save and give the editor an optional error text; toggling and deleting go through
 * runWrite, whose result becomes a returned text or a toast. Opening the editor searches the
 * loaded list first, loads once if the announcement is not there, and then emits editorReady.
 */
#include "AnnouncementsViewModel.h"

#include "APIClient.h"
#include "AppError.h"
#include "ActionToast.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

// Action "update" with id 7 gives "/admin/api/announcements/update/7".
QString idPath(const char *action, qint64 id)
{
    return QStringLiteral("/admin/api/announcements/") + QLatin1String(action) + u'/' + QString::number(id);
}

// Takes over the values but not the id, which is why update needs the id as a separate argument.
AnnouncementDraft draftOf(const Announcement &a)
{
    AnnouncementDraft d;
    d.title = a.title;
    d.content = a.content;
    d.isActive = a.isActive;
    d.softwareID = a.softwareID;
    return d;
}

} // namespace

AnnouncementsViewModel::AnnouncementsViewModel(QObject *parent)
    : RowActionsViewModel(parent)
    , m_rows(new AnnouncementListModel(this))
{
    showRowsIn(m_rows);
}

int AnnouncementsViewModel::activeCount() const
{
    return int(std::count_if(m_announcements.cbegin(), m_announcements.cend(),
                             [](const Announcement &a) { return a.isActive; }));
}

QString AnnouncementsViewModel::subtitle() const
{
    return QStringLiteral("%1 条公告 \u00B7 %2 条启用中").arg(m_announcements.size()).arg(activeCount());
}

AnnouncementDraft AnnouncementsViewModel::newDraft()
{
    AnnouncementDraft d;
    d.isActive = true;
    return d;
}

QCoro::Task<LoadableViewModel::Publish> AnnouncementsViewModel::fetch()
{
    QCoro::Task<QList<Announcement>> request = loadRequests().getJSONArray<Announcement>(
        QStringLiteral("/admin/api/announcements"));
    QList<Announcement> list = co_await std::move(request);
    // Nothing is stored until the returned step runs. It fills the rows before it emits, so a
    // handler of announcementsChanged finds the rows and the counts in agreement.
    co_return [this, list = std::move(list)] {
        m_announcements = list;
        m_rows->setRows(m_announcements);
        Q_EMIT announcementsChanged();
    };
}

QCoro::Task<std::optional<QString>> AnnouncementsViewModel::create(AnnouncementDraft draft)
{
    return save(QStringLiteral("/admin/api/announcements/create"), draft.body(), QStringLiteral("发布失败"));
}

QCoro::Task<std::optional<QString>> AnnouncementsViewModel::update(AnnouncementDraft draft, qint64 id)
{
    return save(idPath("update", id), draft.body(), QStringLiteral("保存失败"));
}

QCoro::Task<std::optional<QString>> AnnouncementsViewModel::save(const QString &path, const QJsonObject &body,
                                                                 QString fallback)
{
    return runSave(noRefusal(APIClient::shared()->sendJSON("POST", path, body)), std::move(fallback));
}

QCoro::Task<QString> AnnouncementsViewModel::toggle(Announcement announcement)
{
    return textOf(runToggle(announcement));
}

QCoro::Task<QString> AnnouncementsViewModel::remove(Announcement announcement)
{
    return textOf(runRemove(announcement));
}

// A plain function, not a coroutine: it reads what it needs from the reference before it hands
// back the task.
QCoro::Task<ActionResult> AnnouncementsViewModel::runToggle(const Announcement &announcement)
{
    // The text follows the state before the request, not what the reload shows.
    const bool wasActive = announcement.isActive;
    // The body carries just the flipped flag, so title and content are not sent: an active
    // announcement sends is_active false and reports "公告已停用".
    return runWrite(QStringLiteral("toggle"), announcement.id, idPath("update", announcement.id),
                    QJsonObject{{QStringLiteral("is_active"), !wasActive}},
                    wasActive ? QStringLiteral("公告已停用") : QStringLiteral("公告已启用"),
                    QStringLiteral("操作失败"));
}

QCoro::Task<ActionResult> AnnouncementsViewModel::runRemove(const Announcement &announcement)
{
    return runWrite(QStringLiteral("delete"), announcement.id, idPath("delete", announcement.id), QJsonObject{},
                    QStringLiteral("已删除公告"), QStringLiteral("删除失败"));
}

QCoro::Task<ActionResult> AnnouncementsViewModel::runWrite(const QString &action, qint64 id, const QString &path,
                                                           const QJsonObject &body, const QString &done,
                                                           const QString &fallback)
{
    // The lambda holds its own copies of path and body, so it does not depend on the caller's
    // temporaries when the request is made.
    return runRowWrite(action, id, sending([path, body] { return APIClient::shared()->sendJSON("POST", path, body); }),
                       done, fallback);
}

std::optional<AnnouncementDraft> AnnouncementsViewModel::findDraft(qint64 id) const
{
    for (const Announcement &a : m_announcements) {
        if (a.id == id)
            return draftOf(a);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<AnnouncementDraft>> AnnouncementsViewModel::detail(qint64 id)
{
    // An announcement already in the list is answered from it, without a request.
    if (std::optional<AnnouncementDraft> found = findDraft(id))
        co_return found;
    // Taken before the wait, because the model may be destroyed during the load; after that,
    // findDraft must not touch its members.
    const LifetimeToken alive = lifetime();
    co_await load();
    if (!alive)
        co_return std::nullopt;
    // Searches once more and no further: an id still missing after the load gives none.
    co_return findDraft(id);
}

void AnnouncementsViewModel::confirmToggle(const Announcement &announcement) { toastWhenDone(runToggle(announcement)); }

void AnnouncementsViewModel::confirmDelete(const Announcement &announcement) { toastWhenDone(runRemove(announcement)); }

void AnnouncementsViewModel::copyAllTitles()
{
    QStringList titles;
    titles.reserve(m_announcements.size());
    for (const Announcement &a : std::as_const(m_announcements))
        titles.append(a.title);
    // The count is of titles, not lines: a title that contains a line break still counts as one.
    copyWithToast(titles.join(u'\n'), QStringLiteral("已复制 %1 条标题").arg(titles.size()));
}

// The task is not kept: a QCoro task starts at once and runs on without its handle. The callee
// takes the announcement by value, so its copy outlasts this reference.
void AnnouncementsViewModel::openEditor(const Announcement &announcement) { openEditorTask(announcement); }

QCoro::Task<> AnnouncementsViewModel::openEditorTask(Announcement announcement)
{
    const LifetimeToken alive = lifetime();
    m_isLoadingDraft = true;
    Q_EMIT isLoadingDraftChanged();
    const std::optional<AnnouncementDraft> found = co_await detail(announcement.id);
    if (!alive)
        co_return;
    // Cleared before editorReady, so the overlay is already off when the editor opens.
    m_isLoadingDraft = false;
    Q_EMIT isLoadingDraftChanged();
    // When the lookup found nothing, the editor still opens, with the values of the row that was
    // passed in.
    Q_EMIT editorReady(announcement, found ? *found : draftOf(announcement));
}
