#pragma once

#include <QByteArray>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

/// The modules of one QR code: `size` x `size`, row by row, true for dark.
struct QRMatrix {
    int size = 0;
    std::vector<bool> dark;

    [[nodiscard]] bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};

/**
 * A payment link drawn as a QR code (error correction M, the link's UTF-8 bytes), in black on whatever
 * plate lies behind it. Each module is a whole number of device pixels, drawn without smoothing, so its
 * edges stay sharp at any size; the code is centred in the item. `valid` is false when the payload does
 * not fit in a QR code, and nothing is drawn.
 */
class QRCodeView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY payloadChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY payloadChanged)

public:
    explicit QRCodeView(QQuickItem *parent = nullptr);

    [[nodiscard]] QString payload() const { return m_payload; }
    void setPayload(const QString &payload);
    [[nodiscard]] bool isValid() const { return m_matrix.has_value(); }
    [[nodiscard]] int moduleCount() const { return m_matrix ? m_matrix->size : 0; }

    /// The code of the bytes at level M; none when they do not fit (or are empty).
    [[nodiscard]] static std::optional<QRMatrix> encode(const QByteArray &bytes);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void payloadChanged();

private:
    QString m_payload;
    std::optional<QRMatrix> m_matrix;
};
