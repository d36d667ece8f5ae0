#pragma once
// TDeleteArchivesForm "档案删除窗口": the user builds a condition over the archive records, sees the
// records it selects and, after a confirmation, hands the condition back (DeleteCondition, empty
// for all archives). It deletes nothing itself.

#include "frame/ZQAppPopFormUnit.h"

#include <QStringList>
#include <memory>

class TZQ3DLabel;
class TFindFormDialog;
class TArchiveTypePickerForm;
namespace db { class Query; }

class TDeleteArchivesForm : public TZQAppPopForm {
    Q_OBJECT
public:
    explicit TDeleteArchivesForm(QWidget *owner = nullptr);
    ~TDeleteArchivesForm() override;

    TZQ3DLabel *Label24;
    db::Query *QyFieldName;
    TFindFormDialog *FindFormDialog;
    QStringList SortCaptions, SortFields;
    QString DeleteCondition;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button_findClick(QObject *sender);
    void button_OkClick(QObject *sender) override;
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    void OpenSelection();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void askCondition();
    void reloadFieldArrays();
    QString selectColumns() const;
    std::unique_ptr<TArchiveTypePickerForm> m_typePicker;
};
