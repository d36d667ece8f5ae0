/*
 * Builds the shared controls of the attachment windows and moves their owner record. A click on a
 * move button passes its TOwnerMove to the window's callback, and MoveOwner does the actual step,
 * reload and end message.
 */
#include "documents/DocumentsControls.h"

#include "components/ZQ3DLABELUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

// The array keeps the order first, prior, next, last. Each button holds its own copy of onMove, so
// whatever that callback captures must outlive the buttons.
std::array<ui::Button *, 4> MakeOwnerMoveButtons(QWidget *panel, std::function<void(TOwnerMove)> onMove)
{
    const struct {
        const char *caption, *name;
        TOwnerMove move;
    } specs[] = {
        {"首条", "button1_first", TOwnerMove::First},
        {"前条", "button1_prior", TOwnerMove::Prior},
        {"下条", "button1_next", TOwnerMove::Next},
        {"末条", "button1_last", TOwnerMove::Last},
    };
    std::array<ui::Button *, 4> out{};
    for (int i = 0; i < 4; ++i) {
        auto *b = new ui::Button(panel, QString::fromUtf8(specs[i].caption));
        ui::setName(b, QString::fromLatin1(specs[i].name));
        // Copied out of specs, which is gone by the time a button is clicked.
        const TOwnerMove move = specs[i].move;
        b->OnClick = [onMove, move](QObject *) { onMove(move); };
        out[i] = b;
    }
    return out;
}

void MoveOwner(db::Query *owner, TOwnerMove move, const std::function<void()> &reload)
{
    if (!owner || !owner->active() || owner->isEmpty())
        return;
    switch (move) {
    case TOwnerMove::First: owner->first(); break;
    case TOwnerMove::Prior: owner->prior(); break;
    case TOwnerMove::Next: owner->next(); break;
    case TOwnerMove::Last: owner->last(); break;
    }
    // Runs even when the move hit an end, and before the message, so the list is already current
    // while the message is open. It must not move the owner, since bof and eof are read
    // afterwards.
    reload();
    if (move == TOwnerMove::Prior && owner->bof())
        MessageWarn(QStringLiteral("已到第一个纪录"));
    if (move == TOwnerMove::Next && owner->eof())
        MessageWarn(QStringLiteral("已到最后一个纪录"));
}

TZQ3DLabel *MakeOwnerLabel(QWidget *band, const QString &name)
{
    auto *label = new TZQ3DLabel(band);
    ui::setName(label, name);
    label->SetDrawType(dtLightInsert);
    label->SetLightColor(ui::clWhite);
    label->SetDarkColor(ui::clBlack);
    // The label keeps the size its caller gives it; shrunk to its text, it would have no room to
    // centre in.
    label->SetAutoSize(false);
    label->SetTransparent(true);
    label->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

void PlaceButtonRow(const QList<ui::Button *> &buttons, int width, int top, int buttonWidth, int pitch)
{
    // The last button has no gap after it, so one gap is added back before halving. Ten buttons of
    // 76 at pitch 79 in a width of 807 give (807 - 790 + 3) / 2 = 10, and the row ends at 797,
    // leaving 10 on the right too.
    int x = (width - pitch * int(buttons.size()) + (pitch - buttonWidth)) / 2;
    for (ui::Button *b : buttons) {
        b->setGeometry(x, top, buttonWidth, 25);
        x += pitch;
    }
}
