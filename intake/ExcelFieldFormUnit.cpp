/*
 * Lets the user pair sheet headings with archive fields and stores the pairs as the import
 * mapping. FormShow loads the possible targets, then the sheet headings, then the stored pairs, in
 * which the targets are looked up. A pair is one row number shared by ZQListBox1 and ZQListBox2,
 * so adding, deleting and selecting keep the two lists parallel. Changes live in the lists until
 * the confirm button, where saveMapping replaces the whole table in one transaction. The master
 * and detail windows share this code and differ by m_kind.
 */
#include "intake/ExcelFieldFormUnit.h"

#include "components/ZQQueryUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"

namespace {

constexpr int kClientWidth = 520;
constexpr int kListWidth = 220;
constexpr int kRightLeft = 290;

// EXCEL_FIELD_NAME of the mapping tables holds this many bytes of GBK.
constexpr qsizetype kHeadingBytes = 30;

// These two targets are not read from the field query; readTargets adds them itself when files are
// imported.
const QString kPictureTarget = QStringLiteral("ARCHIVE_PICTURE_DIR");
const QString kFileTarget = QStringLiteral("ARCHIVE_FILE_DIR");

// Tells the rollback in saveMapping whether a row is pending that must be cancelled first.
bool editing(const db::Query &q)
{
    return q.state() == db::dsInsert || q.state() == db::dsEdit;
}

ui::Label *note(QWidget *parent, const QString &name, int top)
{
    auto *label = new ui::Label(parent);
    ui::setName(label, name);
    ui::setBounds(label, 10, top, kClientWidth - 20, 16);
    return label;
}

} // namespace

TExcelFieldMappingForm::TExcelFieldMappingForm(Kind kind, QWidget *owner) : ui::Form(owner), m_kind(kind)
{
    setCaption(QStringLiteral("EXCEL导入字段设置窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(kClientWidth, 400);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, kClientWidth, 348);
    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 0, 348, kClientWidth, 52);

    ZQComboBox1 = new TZQComboBox(Panel1, ui::ComboStyle::DropDownList);
    ui::setName(ZQComboBox1, QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 10, 12, kListWidth, 22);
    ZQComboBox1->setMaxVisibleItems(20);
    ZQComboBox2 = new TZQComboBox(Panel1, ui::ComboStyle::DropDownList);
    ui::setName(ZQComboBox2, QStringLiteral("ZQComboBox2"));
    ui::setBounds(ZQComboBox2, kRightLeft, 12, kListWidth, 22);
    ZQComboBox2->setMaxVisibleItems(20);

    Button_Right1 = new ui::SpeedButton(Panel1, QStringLiteral("增加"));
    ui::setName(Button_Right1, QStringLiteral("Button_Right1"));
    ui::setBounds(Button_Right1, 234, 11, 52, 24);
    Button_Right1->setToolTip(QStringLiteral("增加导入字段"));
    Button_Right1->setArrowType(Qt::DownArrow);
    Button_Right1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Label1 = new ui::Label(Panel1, QStringLiteral("EXCEL字段"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 10, 44, kListWidth, 16);
    Label2 = new ui::Label(Panel1, QStringLiteral("档案字段"));
    ui::setName(Label2, QStringLiteral("Label2"));
    ui::setBounds(Label2, kRightLeft, 44, kListWidth, 16);

    ZQListBox1 = new TZQListBox(Panel1);
    ui::setName(ZQListBox1, QStringLiteral("ZQListBox1"));
    ui::setBounds(ZQListBox1, 10, 62, kListWidth, 200);
    ZQListBox2 = new TZQListBox(Panel1);
    ui::setName(ZQListBox2, QStringLiteral("ZQListBox2"));
    ui::setBounds(ZQListBox2, kRightLeft, 62, kListWidth, 200);

    SpeedButton1 = new ui::SpeedButton(Panel1, QStringLiteral("删除"));
    ui::setName(SpeedButton1, QStringLiteral("SpeedButton1"));
    ui::setBounds(SpeedButton1, 234, 150, 52, 24);
    SpeedButton1->setToolTip(QStringLiteral("删除导入字段"));

    Label3 = note(Panel1, QStringLiteral("Label3"), 272);
    Label4 = note(Panel1, QStringLiteral("Label4"), 290);
    Label5 = note(Panel1, QStringLiteral("Label5"), 308);
    Label6 = note(Panel1, QStringLiteral("Label6"), 326);
    Label3->setCaption(QStringLiteral("注意: 档案的日期字段只能导入Excel 里的日期资料,数据字段只能导入Excel 里"));
    Label4->setCaption(QStringLiteral("的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。"));
    Label5->setCaption(QStringLiteral("电子文件和图片是导入指定目录下的包括下级子目录中的电子文件和"));
    Label6->setCaption(QStringLiteral("图片"));

    Button_ok = new ui::Button(Panel2, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 170, 14, 75, 25);
    Button_Close = new ui::Button(Panel2, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 275, 14, 75, 25);

    Button_Right1->OnClick = [this](QObject *s) { Button_Right1Click(s); };
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    // Both signals are needed: currentRowChanged covers the keyboard and changes made by code,
    // while a click on the row that is already current changes nothing and is reported by OnClick
    // alone.
    ZQListBox1->OnClick = [this](QObject *) { selectSameRow(ZQListBox1, ZQListBox2); };
    ZQListBox2->OnClick = [this](QObject *) { selectSameRow(ZQListBox2, ZQListBox1); };
    connect(ZQListBox1, &QListWidget::currentRowChanged, this, [this] { selectSameRow(ZQListBox1, ZQListBox2); });
    connect(ZQListBox2, &QListWidget::currentRowChanged, this, [this] { selectSameRow(ZQListBox2, ZQListBox1); });
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
}

TExcelFieldMappingForm::~TExcelFieldMappingForm() = default;

// The two derived windows add nothing but their kind and object name; the kind selects the mapping
// table, the source of the targets and the captions.
TSelectExcelFieldForm::TSelectExcelFieldForm(QWidget *owner) : TExcelFieldMappingForm(Kind::Master, owner)
{
    setObjectName(QStringLiteral("SelectExcelFieldForm"));
}

TSelectArchivesDetailExcelFieldForm::TSelectArchivesDetailExcelFieldForm(QWidget *owner)
    : TExcelFieldMappingForm(Kind::Detail, owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelFieldForm"));
}

// The name serves three purposes in saveMapping: table of the query, target of the DELETE and key
// of the lock. Master and detail mappings therefore do not block each other.
QString TExcelFieldMappingForm::MappingTable() const
{
    return m_kind == Kind::Master ? QStringLiteral("ZQ_INTO_ARCHIVE_FIELD_TABLE")
                                  : QStringLiteral("ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE");
}

void TExcelFieldMappingForm::FormCreate(QObject *)
{
    DisplayNames.clear();
    FieldNames.clear();
    // The captions take in DetailTitleName. Labels 5 and 6 explain the import of files and
    // pictures, which readTargets offers for the master kind alone, so they are hidden here.
    if (m_kind == Kind::Detail) {
        Label2->setCaption(DetailTitleName + QStringLiteral("字段"));
        ui::setBounds(Label2, kRightLeft, 44, 190, 16);
        Label3->setCaption(QStringLiteral("注意: ") + DetailTitleName
                           + QStringLiteral("的日期字段只能导入Excel 里的日期资料,数据字段只能导入"));
        Label4->setCaption(QStringLiteral("Excel 里的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。"));
        Label5->setVisible(false);
        Label6->setVisible(false);
    }
}

void TExcelFieldMappingForm::FormDestroy(QObject *)
{
    DisplayNames.clear();
    FieldNames.clear();
}

// The combo box, DisplayNames and FieldNames grow together, so one index means the same target in
// all three. readMapping goes from field name to display name by that index, and saveMapping goes
// back.
void TExcelFieldMappingForm::addTarget(const QString &displayName, const QString &fieldName)
{
    ZQComboBox2->addItem(displayName);
    DisplayNames << displayName;
    FieldNames << fieldName;
}

void TExcelFieldMappingForm::readTargets()
{
    if (!FieldQuery)
        return;
    TZQQuery &q = *FieldQuery;
    // The master kind loads its own field list. The detail kind takes FieldQuery as it finds it,
    // so that query must already be open, or no targets are offered.
    if (m_kind == Kind::Master) {
        q.CloseData();
        q.sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"));
        q.OpenData();
    }
    if (!q.active())
        return;
    // The walk moves the cursor of FieldQuery and leaves it at the end, which whoever shares the
    // query has to expect.
    for (q.first(); !q.eof(); q.next()) {
        const QString field = q.fieldByName(QStringLiteral("FIELD_NAME")).asString();
        // The category name is not offered as an import target.
        if (field == QLatin1String("ARCHIVE_TYPE_NAME"))
            continue;
        addTarget(q.fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString(), field);
    }
    if (m_kind == Kind::Master && ImportFilesEnabled) {
        addTarget(QStringLiteral("图片路径"), kPictureTarget);
        addTarget(QStringLiteral("文件路径"), kFileTarget);
    }
}

// Needs the targets from readTargets, as a stored field name is shown by its display name.
void TExcelFieldMappingForm::readMapping()
{
    if (!MappingQuery)
        return;
    TZQQuery &q = *MappingQuery;
    q.CloseData();
    q.SetTableName(MappingTable());
    q.sql().setText(QStringLiteral("SELECT * FROM ") + MappingTable() + QStringLiteral(" ORDER BY FIELD_ORDER"));
    q.OpenData();
    for (q.first(); !q.eof(); q.next()) {
        // A target that is not offered any more is not shown (and goes at the next save).
        const int at = int(FieldNames.indexOf(q.fieldByName(QStringLiteral("TABLE_FIELD_NAME")).asString()));
        // Skipping before either list is touched keeps the pairs aligned: of stored rows A, B and
        // C with B's target gone, A and C appear in rows 0 and 1 on both sides.
        if (at < 0)
            continue;
        ZQListBox1->addItem(q.fieldByName(QStringLiteral("EXCEL_FIELD_NAME")).asString());
        ZQListBox2->addItem(DisplayNames.at(at));
    }
}

void TExcelFieldMappingForm::FormShow(QObject *)
{
    for (TZQEditFamily *c : std::initializer_list<TZQEditFamily *>{ZQComboBox1, ZQComboBox2, ZQListBox1, ZQListBox2})
        c->ColorOnFocus = ui::Color(DefaultEditColor);
    for (ui::Control *c : std::initializer_list<ui::Control *>{ZQComboBox1, ZQComboBox2, ZQListBox1, ZQListBox2})
        c->setColor(ui::Color(DefaultEditColor));
    // The window can be shown more than once, so the lists are emptied first; otherwise the
    // targets and pairs would appear twice.
    ZQComboBox1->clear();
    ZQComboBox2->clear();
    ZQListBox1->clear();
    ZQListBox2->clear();
    DisplayNames.clear();
    FieldNames.clear();
    readTargets();
    // Without a sheet the heading box stays empty and Button_Right1Click does nothing, but the
    // stored pairs are still shown.
    if (SheetTable)
        ZQComboBox1->setItems(SheetTable->FieldNames());
    readMapping();
}

void TExcelFieldMappingForm::Button_Right1Click(QObject *)
{
    if (ZQComboBox1->count() == 0 || ZQComboBox2->count() == 0)
        return;
    // A pair needs a column on each side.
    const QString sheetColumn = ZQComboBox1->text();
    const QString target = ZQComboBox2->text();
    if (ZQComboBox1->currentIndex() < 0 || ZQComboBox2->currentIndex() < 0 || sheetColumn.isEmpty()
        || target.isEmpty())
        return;
    // A heading may appear in one pair only, and so may a target. The test below keeps two
    // headings from being written into the same field.
    if (ZQListBox1->items().contains(sheetColumn)) {
        MessageWarn(QStringLiteral("已有此项EXCEL导入字段"));
        ZQComboBox1->setFocus();
        return;
    }
    if (ZQListBox2->items().contains(target)) {
        MessageWarn(QStringLiteral("已有此项档案导入字段"));
        ZQComboBox2->setFocus();
        return;
    }
    // Both sides are added in one go after the checks have passed, so the new pair has the same
    // row number in both lists.
    ZQListBox1->addItem(sheetColumn);
    ZQListBox2->addItem(target);
}

void TExcelFieldMappingForm::SpeedButton1Click(QObject *)
{
    const int row = ZQListBox1->currentRow();
    // A list can keep a current row that is not selected; without this test a click could delete a
    // pair the user does not see marked.
    if (row < 0 || !ZQListBox1->currentItem() || !ZQListBox1->currentItem()->isSelected())
        return;
    // takeItem hands the item over to the caller, hence the delete. Removing it can move the
    // current row and, by the signals, that of the other list, so the second removal uses the row
    // number saved above.
    delete ZQListBox1->takeItem(row);
    if (row < ZQListBox2->count())
        delete ZQListBox2->takeItem(row);
    // With no current row left, a second click on the delete button does not take the pair that
    // moved up.
    ZQListBox1->setCurrentRow(-1);
    ZQListBox2->setCurrentRow(-1);
}

// The range test covers the moment in a deletion when one list is a row shorter than the other.
// The comparison ends the echo: row 3 chosen on the left sets row 3 on the right, whose signal
// finds the left already at 3.
void TExcelFieldMappingForm::selectSameRow(TZQListBox *from, TZQListBox *to)
{
    const int row = from->currentRow();
    if (row >= 0 && row < to->count() && to->currentRow() != row)
        to->setCurrentRow(row);
}

// Replaces the stored mapping by the pairs in the lists. A refused lock or a failed DELETE is
// reported here and gives false; a failure while the rows are written is rolled back and thrown on
// to the caller.
bool TExcelFieldMappingForm::saveMapping()
{
    TZQQuery &q = *MappingQuery;
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database)
        throw core::Abort();
    // When the caller has already begun a transaction, this method joins it and leaves its commit
    // or rollback to the caller.
    const bool own = !database->inTransaction();
    auto rollback = [&] {
        // The pending row is dropped before the transaction ends, so the query does not stay in
        // insert or edit state.
        if (editing(q))
            q.CancelData();
        if (own && database->inTransaction()) {
            try {
                // An error in the rollback is swallowed, because the failure that led here is the
                // one to report.
                database->rollback();
            } catch (...) {
            }
        }
    };
    // The confirms of several desktops follow each other: the later one deletes what the earlier
    // one wrote and replaces it, as if one had confirmed after the other. One that cannot get the
    // mapping within a save's wait is refused once its transaction ended; the pairs stay.
    try {
        if (own)
            database->startTransaction();
        LockNumberingScopes(*database, {MappingTable()});
    } catch (const core::Abort &) {
        // An Abort has its own branch: it goes on without a message, while other errors at this
        // point become a warning and false.
        rollback();
        throw;
    } catch (const std::exception &e) {
        rollback();
        MessageWarn(QStringLiteral("导入字段设置没有保存,其他工作站可能正在保存它,请稍后再按\"确定\"\r\n")
                    + QString::fromUtf8(e.what()));
        return false;
    }
    if (!ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM ") + MappingTable())) {
        rollback();
        MessageWarn(QStringLiteral("旧的要导入的字段设置删除过程发生错误"));
        return false;
    }
    try {
        q.CloseData();
        q.SetTableName(MappingTable());
        q.sql().setText(QStringLiteral("SELECT * FROM ") + MappingTable() + QStringLiteral(" ORDER BY FIELD_ORDER"));
        // The query is opened again after the DELETE and inside the same transaction, so it starts
        // without the old rows.
        q.OpenData();
        const QStringList sheetSide = ZQListBox1->items();
        const QStringList targetSide = ZQListBox2->items();
        int order = 0;
        // Stops at the shorter list, so a heading without a partner is not stored.
        for (int i = 0; i < sheetSide.size() && i < targetSide.size(); ++i) {
            const int at = int(DisplayNames.indexOf(targetSide.at(i)));
            if (at < 0)
                continue;
            q.AppendData();
            q.fieldByName(QStringLiteral("TABLE_FIELD_NAME")).setAsString(FieldNames.at(at));
            q.fieldByName(QStringLiteral("EXCEL_FIELD_NAME")).setAsString(sheetSide.at(i));
            // The number goes up for stored pairs only. If the second of three pairs is skipped,
            // the others get 0 and 1, and readMapping shows them in that order.
            q.fieldByName(QStringLiteral("FIELD_ORDER")).setAsInteger(order++);
            q.SaveData();
        }
        if (own)
            database->commit();
    } catch (...) {
        // The old mapping stays as it was; the query shows it again.
        rollback();
        // A failure to open the query again must not hide the first error, which is thrown on
        // below.
        try {
            q.CloseData();
            q.OpenData();
        } catch (...) {
        }
        throw;
    }
    return true;
}

void TExcelFieldMappingForm::Button_okClick(QObject *)
{
    // Saving an empty list would delete the stored mapping and put nothing in its place.
    if (ZQListBox1->count() == 0) {
        MessageWarn(QStringLiteral("没有设置要导入的字段"));
        return;
    }
    // A heading the mapping cannot store is named before anything is replaced.
    for (int i = 0; i < ZQListBox1->count(); ++i) {
        const QString heading = ZQListBox1->item(i)->text();
        // The width counts bytes in GBK, not characters: 15 Chinese characters make 30 and pass,
        // while 10 of them with 11 Latin letters make 31 and are refused.
        if (text::gbkWidth(heading) > kHeadingBytes) {
            MessageWarn(QStringLiteral("EXCEL字段\"") + heading + QStringLiteral("\"的长度超过")
                        + QString::number(kHeadingBytes)
                        + QStringLiteral("个字节(一个汉字算两个字节),不能作为导入字段,请在Excel文件里改短后再导入"));
            // Selecting the row also marks its target in the other list, so the user sees the
            // whole pair.
            ZQListBox1->setCurrentRow(i);
            ZQListBox1->setFocus();
            return;
        }
    }
    // The window closes with mrOk only after the mapping is stored; after a refusal it stays open
    // with the pairs as they were.
    if (!MappingQuery || !saveMapping())
        return;
    setModalResult(ui::mrOk);
}

void TExcelFieldMappingForm::Button_CloseClick(QObject *)
{
    // Changes to the pairs are not written; the next FormShow reads the stored mapping again.
    setModalResult(ui::mrCancel);
}
