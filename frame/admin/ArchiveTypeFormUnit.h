#pragma once
// TArchiveTypeForm "档案类别录入编辑窗口": the tree of archive categories (at most four levels
// under the fixed root "G001"): add, rename, renumber and delete categories, and print the tree
// as an indented list.
//
// A category's id is its parent's id followed by three digits: one above the largest group
// among the parent's children and among the ids the staging store still uses below the
// parent, so an id that imported records still point at is never given to a new category.

#include "frame/ZQDFormUnit.h"

#include <memory>

class TZQDBEdit;
class TZQTreeView;
class QTreeWidgetItem;
namespace report { class Report; }

class TArchiveTypeForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TArchiveTypeForm(QWidget *owner = nullptr);

    ui::Panel *Panel4, *Panel5, *Panel3;
    TZQTreeView *ZQTreeView;
    TZQDBEdit *ZQDBEdit3, *ZQDBEdit1, *ZQDBEdit2;          // ORDER_ID, ARCHIVE_TYPE_NAME, NOTE
    TZQDBEdit *ZQDBEdit4, *ZQDBEdit5, *ZQDBEdit6, *ZQDBEdit7;   // the stamps
    ui::Label *Label5;                                      // the red note
    db::Query *QyPrint;

    QString CurrentTypeId = QStringLiteral("G001");
    QTreeWidgetItem *CurrentNode = nullptr;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void ZQTreeViewCollapsing(QTreeWidgetItem *node);
    void QueryAfterInsert(db::Query &query);
    void DSStateChange(QObject *sender);
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_printClick(QObject *sender);
    void OpenCurrentType();

    // The lines of the printout (into QyPrint's cache): see the printout's rules.
    void WriteTypeOutline(const QString &prefix, bool numbered, const QString &firstName, const QString &parentId,
                          const QString &firstNote, int lineNumber);
    // The report the last printout made (empty before).
    std::shared_ptr<report::Report> LastReport;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // The order number drawn for the category being added; one still holding it was not typed.
    QString DrawnOrder;
    void appendLine(const QString &name, const QString &note, int lineNumber);
    // Why the category cannot be deleted as the database holds it now (a category under it, a
    // record in it), empty when it can; `locked`: in the delete's transaction, the category's
    // row locked first.
    static QString CategoryDeleteRefusal(const QString &typeId, bool locked = false);
};

// The next free three-digit group under a parent ("G001" for the first level): 1 for the first
// child, 0 when the parent already has 999.
int NextCategoryGroup(const QString &parentId);

// The blanks after "i." that line up the names of one level of w digits.
QString OutlineNumberPad(int w, int i);
