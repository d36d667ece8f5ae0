/*
 * Shows a picture, the program title and the organisation's name in a small fixed box. The
 * organisation is read from CompanyName at each show and not in the constructor, because the
 * start-up makes the box before the first-run set-up, which may still set that name.
 */
#include "frame/AboutFormUnit.h"

#include "frame/FramePictures.h"
#include "lib/ZQFileUnit.h"

TAboutForm *AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("AboutForm"));
    setCaption(QStringLiteral("关于"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(320, 150);
    Image1 = new ui::Image(this);
    ui::setName(Image1, QStringLiteral("Image1"));
    ui::setBounds(Image1, 16, 20, 48, 48);
    Image1->setPicture(FramePicture(QStringLiteral("archive"), 48));
    Label1 = new ui::Label(this, QStringLiteral("档案管理系统"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 80, 24, 220, 20);
    Label2 = new ui::Label(this);
    ui::setName(Label2, QStringLiteral("Label2"));
    ui::setBounds(Label2, 80, 52, 220, 20);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button1, QStringLiteral("Button1"));
    ui::setBounds(Button1, 120, 108, 80, 26);
    Button1->setModalResult(ui::mrOk);
    // With Cancel and Default both set, the one button answers Esc as well as Enter.
    Button1->setCancel(true);
    Button1->setDefault(true);
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TAboutForm::FormShow(QObject *)
{
    Label2->setCaption(CompanyName);
}
