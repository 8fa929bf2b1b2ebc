#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class CardsViewModel;

/// The rows of the card list: one per card of CardsViewModel's filtered list, with what a row shows.
class CardListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card list belongs to CardsViewModel")

public:
    enum Role {
        CardRole = Qt::UserRole + 1, ///< the Card record
        IdRole,
        KeyRole,
        StatusRole,         ///< CardStatus::Value read from the card's status text (unknown words: Unused)
        StatusLabelRole,    ///< "未使用" …
        StatusColorRole,    ///< the Palette colour name
        SoftwareLabelRole,  ///< the instance name, or "未关联实例"
        DurationLabelRole,
        ExpiryTextRole,     ///< "至 <short date>", or "" when the card does not expire
        RemarksRole,
        IpTextRole,         ///< "IP <first ip>" for a used card that has one, else ""
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit CardListModel(CardsViewModel *owner);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    friend class CardsViewModel;
    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }
    void selectionChanged();

    CardsViewModel *m_owner;
};
