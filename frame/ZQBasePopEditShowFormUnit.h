/*
 * Declares a dialog whose handlers are all virtual, so that a derived form can replace a single
 * step while the buttons and keys stay wired. The opener fills in the public fields, shows the
 * form and reads the result from them.
 */
#pragma once
// TZQBasePopEditShowForm: a modal record dialog without a query of its own; it works on its
// opener's query (EditDataSet). Closing only hides it.

#include "frame/ZQBaseFormUnit.h"

#include <QPointer>

class TZQDataSource;
class TZQQuery;

class TZQBasePopEditShowForm : public TZQBaseForm {
    Q_OBJECT
public:
    explicit TZQBasePopEditShowForm(QWidget *owner = nullptr);

    ui::Panel *Panel2;
    ui::Panel *Panel1;
    // Declared in the order in which they stand from left to right.
    ui::Button *Button_add, *button_edit, *button_delete, *button_save, *button_cancel, *Button_Print,
        *button_Ok, *button_close, *button1_first, *button1_prior, *button1_next, *button1_last;
    TZQDataSource *DS;

    // Set by Button_addClick; nothing in this class sets it back to false.
    bool RowAdded = false;
    // Group and program name under which FormShow looks up the rights.
    QString DialogComposeName, DialogProgramName;
    // Not owned; becomes null by itself when the query is destroyed.
    QPointer<TZQQuery> EditDataSet;

    void FormShow(QObject *sender) override;
    void FormClose(QObject *sender, ui::CloseAction &action) override;
    virtual void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    virtual void FormCloseQuery(QObject *sender, bool &canClose);
    virtual void FormActivate(QObject *sender);
    virtual void Button_addClick(QObject *sender);
    virtual void Button_add8Click(QObject *sender);
    virtual void button_editClick(QObject *sender);
    virtual void button_deleteClick(QObject *sender);
    virtual void button_saveClick(QObject *sender);
    virtual void button_cancelClick(QObject *sender);
    virtual void button_OkClick(QObject *sender);
    virtual void button_closeClick(QObject *sender);
    virtual void button1_firstClick(QObject *sender);
    virtual void button1_priorClick(QObject *sender);
    virtual void button1_nextClick(QObject *sender);
    virtual void button1_lastClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    bool editing() const;
    void requireOpen() const;
};
