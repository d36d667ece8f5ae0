#pragma once
// TZQSetForm: puts the chosen input method on the text controls of its form (typed kinds get
// none; windowed controls with Tag 100 keep their own).

#include "platform/ui/Colors.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class TZQSetForm : public QObject {
    Q_OBJECT
public:
    explicit TZQSetForm(QWidget *owner);

    int ScreenWidth = 0;
    QString DataBaseName;
    ui::Color EditColor = ui::clWindow;
    ui::Color ColorOnFocus = ui::clAqua;

    void ApplyImeName(const QString &name);

private:
    QPointer<QWidget> m_owner;
};
