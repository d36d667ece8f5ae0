#pragma once
// TDeleteDataForm "数据删除选择窗口": chooses and runs a deletion of outdated data (the returned
// lendings of a year, the archives a condition selects, or all archive data); it stays open so
// that several deletions can follow one another.

#include "frame/ZQBaseFormUnit.h"

class TYearForm;
class TZQThread;

class TDeleteDataForm : public TZQBaseForm {
    Q_OBJECT
public:
    explicit TDeleteDataForm(QWidget *owner = nullptr);

    ui::RadioGroup *RadioGroup1;
    ui::Button *Button_ok, *Button_Close;
    TZQThread *ZQThread;
    TYearForm *YearForm = nullptr;   // made on first use, kept until the window goes

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);

private:
    void deleteLendings();
    void deleteArchives();
    void deleteAll();
    void failed(bool toApplication);
};
