#pragma once

#include "OpsJson.h"
#include "OpsSection.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

/**
 * A section whose list the user searches and, when the back end pages it, pages through. It owns the page (its
 * pager), the search text and the rules around them: a filter that moves, or a new search, starts at page 1,
 * and the page is the last value of the reload key. How the text searches is the section's declared mode,
 * after its endpoint:
 * - Search::Local: the loaded rows are narrowed at each change of the text (the section's searchMoved());
 * - Search::OnRequest: the text goes with every load under the section's query parameter, and only "查询"
 *   (search()) loads for it: page 1, also when nothing changed. Typing loads nothing.
 */
class OpsSearchSection : public OpsSection
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("OpsSearchSection is the base of the searchable sections")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// Whether the text waits for "查询" (else it narrows the list as it is typed).
    Q_PROPERTY(bool searchesOnRequest READ searchesOnRequest CONSTANT)
    /// The pager; null for a list the back end does not page.
    Q_PROPERTY(OpsPaging *paging READ paging CONSTANT)
    Q_PROPERTY(qint64 page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageSize READ pageSize CONSTANT)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)

public:
    enum class Search { Local, OnRequest };

    /// How the section's list is searched and paged.
    struct Shape {
        Search search = Search::OnRequest;
        /// The query parameter of the search text (OnRequest).
        QString parameter;
        /// Rows per page; 0 for a list the back end does not page.
        int pageSize = 0;
    };

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] bool searchesOnRequest() const { return m_shape.search == Search::OnRequest; }
    [[nodiscard]] OpsPaging *paging() const { return m_paging; }
    [[nodiscard]] qint64 page() const { return m_paging ? m_paging->page() : 1; }
    void setPage(qint64 page);
    [[nodiscard]] int pageSize() const { return m_shape.pageSize; }
    [[nodiscard]] qint64 total() const { return m_paging ? m_paging->total() : 0; }

    /// "查询": page 1 and a reload, also when nothing changed.
    Q_INVOKABLE void search();

Q_SIGNALS:
    void searchTextChanged();
    void pageChanged();
    void totalChanged();

protected:
    OpsSearchSection(Shape shape, QObject *parent);

    /// The section's own filter values of the reload key, in their order; the page follows them.
    [[nodiscard]] virtual QStringList listFilters() const { return {}; }
    [[nodiscard]] QStringList keyFilters() const final;
    /// The page, its size and the search text (when there is one) as the back end reads them.
    [[nodiscard]] APIClient::Query pageQuery() const;
    /// Search::Local: the text changed.
    virtual void searchMoved() {}

    /**
     * Filters of the section take new values together: page 1, and one reload when that changed the key.
     * Choosing what is chosen already, on page 1, changes nothing. Whether anything changed.
     */
    bool setFilters(std::initializer_list<std::pair<QString *, QString>> values);
    /// Back to page 1 without a reload of its own (the caller's change reloads).
    void toFirstPage();
    void setTotal(qint64 total);

private:
    Shape m_shape;
    OpsPaging *m_paging = nullptr;
    QString m_searchText;
};
