#pragma once
// Pieces the list windows and dialogs of this folder build alike: the four buttons that move the
// owner record, their move with its messages at the ends, the owner line above a list, and a
// centred row of buttons.

#include <QList>
#include <QString>
#include <array>
#include <functional>

class QWidget;
class TZQ3DLabel;
namespace db { class Query; }
namespace ui { class Button; }

enum class TOwnerMove { First, Prior, Next, Last };

// "首条", "前条", "下条", "末条" (button1_first ... button1_last) on the panel, each running onMove.
std::array<ui::Button *, 4> MakeOwnerMoveButtons(QWidget *panel, std::function<void(TOwnerMove)> onMove);

// Moves the owner dataset (nothing when it is closed or empty), reloads, then says
// "已到第一个纪录" or "已到最后一个纪录" when the move ran into an end.
void MoveOwner(db::Query *owner, TOwnerMove move, const std::function<void()> &reload);

// The owner line's label: sunken text, centred, over the band's width.
TZQ3DLabel *MakeOwnerLabel(QWidget *band, const QString &name);

// Places the buttons side by side, centred in the width, at the top given.
void PlaceButtonRow(const QList<ui::Button *> &buttons, int width, int top, int buttonWidth, int pitch);
