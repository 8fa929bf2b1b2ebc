#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

namespace {

// Platform symbol name -> Material Icons ligature. Keep one line per name, sorted by name.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("a.circle.fill"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.down.app.fill"), QStringLiteral("system_update")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("arrow_circle_down")},
        {QStringLiteral("arrow.down.doc.fill"), QStringLiteral("file_download")},
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("arrow_circle_right")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("north_east")},
        {QStringLiteral("bag.fill"), QStringLiteral("shopping_bag")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("bolt.horizontal.circle.fill"), QStringLiteral("offline_bolt")},
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.magnifyingglass"), QStringLiteral("manage_search")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("verified_user")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("check_box")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("unfold_more")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("creditcard"), QStringLiteral("credit_card")},
        {QStringLiteral("creditcard.fill"), QStringLiteral("credit_card")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("sensors")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("report")},
        {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("eye"), QStringLiteral("visibility")},
        {QStringLiteral("eye.slash"), QStringLiteral("visibility_off")},
        {QStringLiteral("gift.fill"), QStringLiteral("card_giftcard")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("pan_tool")},
        {QStringLiteral("hand.raised.slash.fill"), QStringLiteral("do_not_touch")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("key"), QStringLiteral("vpn_key")},
        {QStringLiteral("key.fill"), QStringLiteral("vpn_key")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("key")},
        {QStringLiteral("key.slash.fill"), QStringLiteral("key_off")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list_alt")},
        {QStringLiteral("lock"), QStringLiteral("lock_outline")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("lock.shield"), QStringLiteral("admin_panel_settings")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("megaphone"), QStringLiteral("campaign")},
        {QStringLiteral("megaphone.fill"), QStringLiteral("campaign")},
        {QStringLiteral("message.fill"), QStringLiteral("chat_bubble")},
        {QStringLiteral("network.slash"), QStringLiteral("cloud_off")},
        {QStringLiteral("number"), QStringLiteral("tag")},
        {QStringLiteral("number.circle.fill"), QStringLiteral("pin")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("send")},
        {QStringLiteral("pause.circle"), QStringLiteral("pause_circle_outline")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("person.2.badge.gearshape.fill"), QStringLiteral("manage_accounts")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("person.3.sequence.fill"), QStringLiteral("groups")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("play_circle")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("qrcode"), QStringLiteral("qr_code_2")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("logout")},
        {QStringLiteral("shield"), QStringLiteral("shield")},
        {QStringLiteral("shield.lefthalf.filled"), QStringLiteral("security")},
        {QStringLiteral("shippingbox"), QStringLiteral("inventory_2")},
        {QStringLiteral("shippingbox.fill"), QStringLiteral("inventory_2")},
        {QStringLiteral("square"), QStringLiteral("check_box_outline_blank")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("download")},
        {QStringLiteral("square.and.arrow.down.fill"), QStringLiteral("download")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("edit_note")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view")},
        {QStringLiteral("text.bubble.fill"), QStringLiteral("chat")},
        {QStringLiteral("trash"), QStringLiteral("delete_outline")},
        {QStringLiteral("trash.fill"), QStringLiteral("delete")},
        {QStringLiteral("tray.full.fill"), QStringLiteral("inbox")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("auto_fix_high")},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("monitor_heart")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("build")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
    };
    return table;
}

const QString &placeholderLigature()
{
    static const QString p = QStringLiteral("help_outline");
    return p;
}

} // namespace

Symbols::Symbols(QObject *parent)
    : QObject(parent)
    , m_family(ensureFontLoaded())
{
}

QString Symbols::ligatureFor(const QString &name)
{
    return symbolTable().value(name);
}

bool Symbols::isMapped(const QString &name)
{
    return symbolTable().contains(name);
}

QStringList Symbols::names()
{
    QStringList list = symbolTable().keys();
    list.sort();
    return list;
}

QString Symbols::ensureFontLoaded()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("Symbols: the bundled icon font could not be loaded");
            return QString();
        }
        return families.constFirst();
    }();
    return family;
}

QString Symbols::ligature(const QString &name) const
{
    const QString lig = ligatureFor(name);
    if (!lig.isEmpty() || name.isEmpty())
        return lig;
    static QSet<QString> warned;
    if (!warned.contains(name)) {
        warned.insert(name);
        qWarning("Symbols: no icon for \"%s\"", qPrintable(name));
    }
    return placeholderLigature();
}
