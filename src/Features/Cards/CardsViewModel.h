#pragma once

#include "APIClient.h"
#include "CardListModel.h"
#include "CardModels.h"
#include "CardStore.h"
#include "LoadableViewModel.h"
#include "Payloads.h"
#include "WriteGate.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

/// What a batch generation gives the sheet: the new keys, or an error text (both may be empty).
struct CardGenerateResult {
    QStringList keys;
    std::optional<QString> error;
};

/// What an import check gives the sheet: the verdict, or an error text.
struct CardPreviewResult {
    QString preview;
    std::optional<QString> error;
};

/// What an import gives the sheet.
struct CardImportResult {
    bool ok = false;
    QString message;
};

/**
 * The card tab's screen model: the whole card list as the back end last sent it (by id, newest first, held
 * packed in a CardStore), the server's counts, the status filter and search that narrow it to `filtered`, the
 * selection (by card key), and the commands, batch generation and import. The rows on screen are `list`, a
 * list model over `filtered`.
 */
class CardsViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CardListModel *list READ list CONSTANT)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY cardsChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredChanged)
    Q_PROPERTY(CardStatusCounts counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(CardStatus::Value status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    /// Every filtered card is selected (and there is at least one): the select-all button then clears.
    Q_PROPERTY(bool allFilteredSelected READ allFilteredSelected NOTIFY selectAllStateChanged)
    Q_PROPERTY(bool isSelecting READ isSelecting WRITE setSelecting NOTIFY isSelectingChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    /// When the cards shown were loaded: an age on screen counts to it, not to when its item was built.
    Q_PROPERTY(QDateTime loadedAt READ loadedAt NOTIFY cardsChanged)

public:
    explicit CardsViewModel(QObject *parent = nullptr);
    ~CardsViewModel() override;

    [[nodiscard]] CardListModel *list() const { return m_list; }
    /// Every card, packed; a Card value is made only for what is shown or sent.
    [[nodiscard]] const CardStore &cards() const { return m_cards; }
    [[nodiscard]] int cardCount() const { return int(m_cards.size()); }
    [[nodiscard]] QDateTime loadedAt() const { return m_loadedAt; }
    /// For tests: the clock that stamps each load.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    [[nodiscard]] int filteredCount() const { return int(m_filtered.size()); }
    /// The cards shown, in order.
    [[nodiscard]] QList<Card> filtered() const;
    [[nodiscard]] Card filteredCard(int row) const { return m_cards.card(m_filtered.at(size_t(row))); }
    [[nodiscard]] CardStatusCounts counts() const { return m_counts; }
    /// What the tab holds besides the store (statuses, search text, filter, rows), for the memory figures.
    [[nodiscard]] qsizetype indexBytes() const;

    [[nodiscard]] CardStatus::Value status() const { return m_status; }
    void setStatus(CardStatus::Value status);
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    [[nodiscard]] const QSet<QString> &selection() const { return m_selection; }
    void setSelection(const QSet<QString> &keys);
    [[nodiscard]] int selectionCount() const { return int(m_selection.size()); }
    [[nodiscard]] Q_INVOKABLE bool isSelected(const QString &key) const { return m_selection.contains(key); }
    [[nodiscard]] bool allFilteredSelected() const;
    [[nodiscard]] bool isSelecting() const { return m_isSelecting; }
    void setSelecting(bool on);
    [[nodiscard]] bool isWorking() const { return m_working > 0; }

    Q_INVOKABLE void toggleSelection(const QString &key);
    Q_INVOKABLE void clearSelection() { setSelection({}); }
    /// The select-all button: clears when every filtered card is selected, else selects exactly the filtered cards.
    Q_INVOKABLE void toggleSelectAll();
    /// The selected keys as a list, in the set's order.
    [[nodiscard]] Q_INVOKABLE QStringList selectedKeys() const;
    /// The keys of the shown cards, in list order.
    [[nodiscard]] Q_INVOKABLE QStringList filteredKeys() const;

    /// The text to show after a command; "" after a lost sign-in (the shell shows its own toast), and when the
    /// same command on the same cards runs or has just ended (a double tap: nothing is sent).
    QCoro::Task<QString> runCommand(CardCommand::Value command, QStringList keys, std::optional<QString> value);
    QCoro::Task<CardGenerateResult> generate(CardGenerateRequest request);
    QCoro::Task<CardPreviewResult> previewImport(CardImportRequest request);
    QCoro::Task<CardImportResult> confirmImport(CardImportRequest request);

    /// Builds `filtered` from `cards`, the status and the search text (every keystroke and chip tap).
    void rebuildFiltered();

    /// Whether a card passes the status filter and the search query (already trimmed and lower-cased).
    [[nodiscard]] static bool matches(const Card &card, CardStatus::Value status, const QString &query);
    /// The batch token of a creation reply's "Location": the text after "batch_token=" up to "&" or "#".
    [[nodiscard]] static QString batchToken(const QString &location);
    /// The keys of a batch_keys reply: one a line, blanks around them trimmed, empty lines dropped.
    [[nodiscard]] static QStringList splitKeys(const QString &text);
    /// The affected count at "data" → "affected_count", when it is a whole number.
    [[nodiscard]] static std::optional<qint64> affectedCount(const QByteArray &body);

    /// Replaces the list as a load would (tests and benchmarks; the list is sorted here).
    void publishCards(QList<Card> cards, const CardStatusCounts &counts);

    /**
     * A loaded list made ready to show, off the main thread: sorted by id, newest first, with each card's status
     * and the search text of all cards. `base` is the list shown when it was made; `unchanged[i]` says that
     * card i equals the card of the same id in base (the list's rows then need no change).
     */
    struct Prepared {
        CardStore cards;
        std::vector<CardStatus::Value> statuses;
        /// The lower-cased search fields of every card (key, instance, first IP, remarks) in UTF-8, each followed
        /// by a separator a trimmed query cannot hold; card i's begin at starts[i], starts[n] is the size.
        QByteArray searchText;
        std::vector<qsizetype> starts;
        CardStore base;
        std::vector<char> unchanged;
        /// Every card is at the place of the card of the same id in base, and base has no other.
        bool samePlaces = false;
        /// Which publication `base` was (see m_generation).
        quint64 baseGeneration = 0;
    };
    [[nodiscard]] static Prepared prepare(CardStore cards, CardStore base);
    /**
     * A chunk's statuses and search text, into its `derived`: run by the export's reader on the pool as each slice
     * arrives, so that prepare() only joins them. Reads each distinct status text once.
     */
    static void derive(const CardStore::Chunk &chunk);

Q_SIGNALS:
    void cardsChanged();
    void filteredChanged();
    void countsChanged();
    void statusChanged();
    void searchTextChanged();
    void selectionChanged();
    void selectAllStateChanged();
    void isSelectingChanged();
    void isWorkingChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    [[nodiscard]] bool hasContent() const override { return m_list->rowCount() > 0; }

private:
    /// Counts the operations in flight: the indicator stays on until the last one ends.
    class Working
    {
    public:
        explicit Working(CardsViewModel *model);
        ~Working();
        Working(const Working &) = delete;
        Working &operator=(const Working &) = delete;

    private:
        CardsViewModel *m_model;
        LifetimeToken m_alive;
    };

    /// The import page's reply, or the text to show for its failure.
    struct ImportReply {
        QString page;
        std::optional<QString> failure;
    };
    using ImportPost = std::function<QCoro::Task<APIClient::FormResponse>(APIClient *, APIClient::Fields)>;
    /**
     * Posts the import form with its action and the CSRF token: none when the screen went meanwhile; a
     * failure to send has gone to handle(), a refused form is described with the fallback.
     */
    QCoro::Task<std::optional<ImportReply>> sendImport(CardImportRequest request, QString action, QString fallback,
                                                       ImportPost post);

    void publishPrepared(Prepared prepared, const CardStatusCounts &counts);
    void pruneSelection();
    /// The cards that pass the filter and the search, in order; the caller then shows them in the list.
    void computeFiltered(std::vector<qsizetype> &out) const;
    void emitSelectionChanged(bool allBefore);

    CardListModel *m_list = nullptr;
    CardStore m_cards;
    /// Counts the publications: a prepared list was compared with the one shown if its base is this one.
    quint64 m_generation = 0;
    QByteArray m_searchIndex;
    std::vector<qsizetype> m_searchStarts;
    std::vector<CardStatus::Value> m_statuses;
    std::vector<qsizetype> m_filtered;
    /// A reload's filtered list before it replaces m_filtered (kept for its room).
    std::vector<qsizetype> m_nextFiltered;
    CardStatusCounts m_counts;
    CardStatus::Value m_status = CardStatus::All;
    QString m_searchText;
    QSet<QString> m_selection;
    bool m_isSelecting = false;
    int m_working = 0;
    QDateTime m_loadedAt;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    WriteGate m_gate{lifetime()};

    friend class CardListModel;
};
