#include "fieldconfig/GbkLimitUnit.h"

#include "platform/text/Gbk.h"
#include "platform/ui/Controls.h"

void LimitToGbkBytes(ui::Edit *edit, int bytes)
{
    // No character limit of its own: every character takes at least one byte.
    edit->setMaxLength(bytes);
    const ui::KeyPressEvent previous = edit->OnKeyPress;
    edit->OnKeyPress = [edit, bytes, previous](QObject *sender, QChar &key) {
        if (key.unicode() >= 0x20 && key.unicode() != 0x7F) {
            QString rest = edit->text();
            if (edit->hasSelectedText())
                rest.remove(edit->selectionStart(), edit->selectedText().size());
            if (text::gbkWidth(rest + key) > bytes) {
                key = QChar(0);
                return;
            }
        }
        if (previous)
            previous(sender, key);
    };
    // Pasted text is cut at the limit, never inside a character.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, bytes](const QString &t) {
        if (text::gbkWidth(t) > bytes)
            edit->setText(text::cutToGbkBytes(t, bytes));
    });
}
