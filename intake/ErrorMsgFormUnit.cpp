/*
 * Collects messages as single lines and keeps them twice: in m_lines, which answers Lines and
 * IsEmpty and is what gets saved, and in the memo for reading. AddLine is the one place that fills
 * both, so they stay in step.
 */
#include "intake/ErrorMsgFormUnit.h"

#include "lib/ZQFun.h"
#include "platform/ui/Interaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSaveFile>

TErrorMsgForm::TErrorMsgForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("ErrorMsgForm"));
    setCaption(QStringLiteral("信息显示窗口"));
    setPosition(ui::Position::ScreenCenter);
    setBorderStyle(ui::BorderStyle::Sizeable);
    setClientSize(560, 380);
    Memo1 = new ui::Memo(this);
    ui::setName(Memo1, QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Button_Save = new ui::Button(Panel1, QStringLiteral("保存"));
    ui::setName(Button_Save, QStringLiteral("Button_Save"));
    Button_Close = new ui::Button(Panel1, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    Button_Close->setCancel(true);
    Button_Save->OnClick = [this](QObject *s) { Button_SaveClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
}

void TErrorMsgForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    const int w = width(), h = height();
    // The button panel takes the lowest 44 pixels; the limit of 0 keeps the memo's height from
    // going negative in a very low window.
    Memo1->setGeometry(0, 0, w, std::max(0, h - 44));
    Panel1->setGeometry(0, std::max(0, h - 44), w, 44);
    Button_Save->setGeometry(w / 2 - 90, 9, 75, 25);
    Button_Close->setGeometry(w / 2 + 15, 9, 75, 25);
}

void TErrorMsgForm::AddLine(const QString &line)
{
    // The two-character breaks stand first in the pattern, so "a\r\nb" gives "a" and "b" without
    // an empty line between. An empty message still adds one empty line, after which IsEmpty is
    // false.
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("\r\n|\n\r|\r|\n")));
    m_lines << parts;
    for (const QString &part : parts)
        Memo1->appendPlainText(part);
}

QStringList TErrorMsgForm::Lines() const
{
    return m_lines;
}

bool TErrorMsgForm::IsEmpty() const
{
    return m_lines.isEmpty();
}

void TErrorMsgForm::Button_CloseClick(QObject *)
{
    // The modal result ends a modal run; a window shown without one has to be closed directly.
    setModalResult(ui::mrOk);
    if (!inModalRun())
        close();
}

void TErrorMsgForm::Button_SaveClick(QObject *)
{
    ui::FileRequest request;
    request.kind = ui::FileRequest::Save;
    request.owner = this;
    request.filter = QStringLiteral("txt (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.file().isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(answer.file());
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (written) {
        // After the first failed write the condition skips the remaining ones and the commit, and
        // the warning follows.
        for (const QString &line : m_lines)
            written = written && file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
        written = written && file.commit();
    }
    if (!written)
        MessageWarn(QStringLiteral("文件保存过程发生错误:") + answer.file());
}
