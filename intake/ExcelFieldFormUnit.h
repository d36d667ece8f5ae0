#pragma once
// The column mapping dialog "EXCEL导入字段设置窗口": which column of the open sheet feeds which
// archive column in an import. The user pairs a sheet column (left drop-down) with an archive
// column (right drop-down); the chosen pairs stand in two parallel lists. "确定" replaces the
// stored mapping by the listed pairs in one transaction, so a failed save keeps the old mapping.
// The transaction holds the numbering lock of the mapping table (lib/NumberingLockUnit), so that
// desktops confirming at once replace the mapping one after the other (the last one's stays); a
// confirm that cannot get it within the lock's wait is refused and the dialog keeps its pairs.
//
// TSelectExcelFieldForm maps master imports (ZQ_INTO_ARCHIVE_FIELD_TABLE; targets: the
// configured master columns and, with the import of files on, the two path columns);
// TSelectArchivesDetailExcelFieldForm maps detail imports (ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE;
// targets: the rows of the opener's detail configuration query).
//
// The opener sets FieldQuery, MappingQuery and SheetTable, shows the dialog modally and frees
// it. Result mrOk after the mapping was saved, mrCancel otherwise.

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QStringList>

class TSheetTable;
class TZQQuery;

class TExcelFieldMappingForm : public ui::Form {
    Q_OBJECT
public:
    enum class Kind { Master, Detail };
    TExcelFieldMappingForm(Kind kind, QWidget *owner);
    ~TExcelFieldMappingForm() override;

    Kind MappingKind() const { return m_kind; }
    // The mapping table of the kind.
    QString MappingTable() const;

    ui::Panel *Panel1, *Panel2;
    TZQComboBox *ZQComboBox1;    // the sheet's columns
    TZQComboBox *ZQComboBox2;    // the archive columns that may be targets
    ui::Label *Label1, *Label2;  // "EXCEL字段", "档案字段"
    TZQListBox *ZQListBox1;      // sheet side of the pairs
    TZQListBox *ZQListBox2;      // archive side of the pairs
    ui::SpeedButton *Button_Right1;   // "增加导入字段"
    ui::SpeedButton *SpeedButton1;    // "删除导入字段"
    ui::Label *Label3, *Label4, *Label5, *Label6;   // the notes
    ui::Button *Button_ok, *Button_Close;

    // Set by the opener.
    QPointer<TZQQuery> FieldQuery;
    QPointer<TZQQuery> MappingQuery;
    TSheetTable *SheetTable = nullptr;

    // The targets offered, in the same order: display names and column names.
    QStringList DisplayNames;
    QStringList FieldNames;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormDestroy(QObject *sender);
    void Button_Right1Click(QObject *sender);
    void SpeedButton1Click(QObject *sender);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);

private:
    void addTarget(const QString &displayName, const QString &fieldName);
    void readTargets();
    void readMapping();
    // Replaces the stored mapping by the listed pairs; false (after the message) when the old
    // mapping had to be kept.
    bool saveMapping();
    void selectSameRow(TZQListBox *from, TZQListBox *to);

    Kind m_kind;
};

class TSelectExcelFieldForm : public TExcelFieldMappingForm {
    Q_OBJECT
public:
    explicit TSelectExcelFieldForm(QWidget *owner = nullptr);
};

class TSelectArchivesDetailExcelFieldForm : public TExcelFieldMappingForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelFieldForm(QWidget *owner = nullptr);
};
