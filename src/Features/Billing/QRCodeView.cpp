#include "QRCodeView.h"

#include <QPainter>
#include <QQuickWindow>

#include <qrencode.h>

#include <cmath>
#include <memory>

QRCodeView::QRCodeView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Hard module edges: no antialiasing when drawing, no filtering when the texture is shown.
    setAntialiasing(false);
    setSmooth(false);
    setMipmap(false);
    setOpaquePainting(false);
}

std::optional<QRMatrix> QRCodeView::encode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // The bytes as one 8-bit segment, the smallest version that holds them.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    QRMatrix m;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * size_t(m.size));
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = (code->data[i] & 0x01) != 0;
    return m;
}

void QRCodeView::setPayload(const QString &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    m_matrix = encode(payload.toUtf8());
    Q_EMIT payloadChanged();
    update();
}

void QRCodeView::paint(QPainter *painter)
{
    if (!m_matrix)
        return;
    const QRMatrix &m = *m_matrix;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Whole device pixels per module; the code is centred on the pixel grid.
    const int available = int(std::floor(std::min(width(), height()) * dpr));
    const int module = std::max(1, available / m.size);
    const int side = module * m.size;
    const int left = int(std::floor((width() * dpr - side) / 2));
    const int top = int(std::floor((height() * dpr - side) / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->scale(1.0 / dpr, 1.0 / dpr);
    for (int y = 0; y < m.size; ++y) {
        // Runs of dark modules as one rectangle each.
        int x = 0;
        while (x < m.size) {
            if (!m.at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < m.size && m.at(end, y))
                ++end;
            painter->fillRect(QRect(left + x * module, top + y * module, (end - x) * module, module), Qt::black);
            x = end;
        }
    }
    painter->restore();
}
