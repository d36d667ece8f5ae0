#pragma once
// TCompanyForm "单位资料编辑窗口": the one record of the organisation that owns the archives
// (SYS_COMPANY_TABLE). Its name heads the main window's caption and the printouts; a second
// unit cannot be added.

#include "frame/ZQDFormUnit.h"

class TZQDBEdit;

class TCompanyForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget *owner = nullptr);

    TZQDBEdit *ZQDBEdit1, *ZQDBEdit4, *ZQDBEdit3, *ZQDBEdit5, *ZQDBEdit2;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
};
