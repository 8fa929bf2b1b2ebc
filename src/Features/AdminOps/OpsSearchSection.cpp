/*
 * Keeps the search text, page and filters of a section in step with its reload key. Pager requests
 * come in through setPage(), which moves the pager and then lets the key decide on a load.
 */
#include "OpsSearchSection.h"

OpsSearchSection::OpsSearchSection(Shape shape, QObject *parent) : OpsSection(parent), m_shape(std::move(shape))
{
    // An unpaged list gets no pager, so m_paging stays null and is checked wherever it is used.
    if (m_shape.pageSize <= 0)
        return;
    m_paging = new OpsPaging(m_shape.pageSize, this);
    connect(m_paging, &OpsPaging::pageRequested, this, &OpsSearchSection::setPage);
    connect(m_paging, &OpsPaging::pageChanged, this, &OpsSearchSection::pageChanged);
}

void OpsSearchSection::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    if (m_shape.search == Search::Local)
        searchMoved();
}

void OpsSearchSection::setPage(qint64 page)
{
    if (!m_paging || m_paging->page() == page)
        return;
    m_paging->setPage(page);
    keyMayHaveChanged();
}

void OpsSearchSection::search()
{
    // The page moves first, without a load; the tick then changes the key even if page and text
    // are the same, giving one load.
    toFirstPage();
    bumpLocalTick();
}

QStringList OpsSearchSection::keyFilters() const
{
    QStringList filters = listFilters();
    if (m_paging)
        filters.append(QString::number(m_paging->page()));
    return filters;
}

APIClient::Query OpsSearchSection::pageQuery() const
{
    APIClient::Query query;
    if (m_paging) {
        query.insert(QStringLiteral("page"), QString::number(m_paging->page()));
        query.insert(QStringLiteral("page_size"), QString::number(m_shape.pageSize));
    }
    // Exactly as typed: a search of blanks is sent.
    if (m_shape.search == Search::OnRequest && !m_searchText.isEmpty())
        query.insert(m_shape.parameter, m_searchText);
    return query;
}

bool OpsSearchSection::setFilters(std::initializer_list<std::pair<QString *, QString>> values)
{
    // Choosing the same values on page 3 still counts as a change and returns to page 1.
    bool same = page() == 1;
    for (const auto &[filter, value] : values)
        same = same && *filter == value;
    if (same)
        return false;
    // Every filter is stored before the key is composed, so several changes cause one load.
    for (const auto &[filter, value] : values)
        *filter = value;
    toFirstPage();
    keyMayHaveChanged();
    return true;
}

void OpsSearchSection::toFirstPage()
{
    if (m_paging)
        m_paging->setPage(1);
}

void OpsSearchSection::setTotal(qint64 total)
{
    if (!m_paging || m_paging->total() == total)
        return;
    m_paging->setTotal(total);
    Q_EMIT totalChanged();
}
