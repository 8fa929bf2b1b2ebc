#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

class ToastCenter;

/// A reply that must be one JSON object: the object, or APIError::decoding("响应非 JSON 对象").
[[nodiscard]] QJsonObject opsObjectReply(const QByteArray &body);

/**
 * The one error handler of the operations center: a lost sign-in posts the session-expired notification
 * and shows nothing; a cancelled request ends silently; any other error becomes an error toast with its text.
 */
void handleOpsError(const std::exception_ptr &error);

/**
 * The pager of one section, and the one place its page is kept: the page, the total the back end reports, and
 * the texts and states the pager bar shows. Counts stay 64-bit integers in C++ and reach QML as text only (a
 * JavaScript number loses digits above 2^53).
 */
class OpsPaging : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section owns its pager")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit OpsPaging(qint64 pageSize, QObject *parent = nullptr) : QObject(parent), m_pageSize(pageSize) {}

    [[nodiscard]] qint64 page() const { return m_page; }
    void setPage(qint64 page);
    [[nodiscard]] qint64 total() const { return m_total; }
    void setTotal(qint64 total);

    [[nodiscard]] qint64 pageSize() const { return m_pageSize; }

    [[nodiscard]] bool shown() const { return shown(m_total, m_pageSize); }
    [[nodiscard]] bool canGoBack() const { return canGoBack(m_page); }
    [[nodiscard]] bool canGoForward() const { return canGoForward(m_page, m_total, m_pageSize); }
    [[nodiscard]] QString label() const { return label(m_page, m_total, m_pageSize); }

    /// max(1, ceil(total / pageSize)), without overflow; a page size below 1 counts as 1.
    [[nodiscard]] static qint64 pageCount(qint64 total, qint64 pageSize);
    [[nodiscard]] static bool shown(qint64 total, qint64 pageSize) { return total > qMax<qint64>(1, pageSize); }
    [[nodiscard]] static bool canGoBack(qint64 page) { return page >= 2; }
    [[nodiscard]] static bool canGoForward(qint64 page, qint64 total, qint64 pageSize)
    {
        return page < pageCount(total, pageSize);
    }
    /// "第 <page>/<pages> 页 · 共 <total> 条"
    [[nodiscard]] static QString label(qint64 page, qint64 total, qint64 pageSize);

    /// "上一页" and "下一页": ask the section for the page before or after; nothing at either end.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();

Q_SIGNALS:
    void changed();
    /// Another page is shown (the pager, a filter or a search moved it): the list starts at its top.
    void pageChanged();
    void pageRequested(qint64 page);

private:
    qint64 m_pageSize;
    qint64 m_page = 1;
    qint64 m_total = 0;
};
