/*
 * Lets the user pick a set of archive records, shows them in a grid and, after a confirmation,
 * starts their deletion. FormShow reads the configured fields, reloadFieldArrays turns them into
 * the column rules, and askCondition runs the find dialog and passes its result to OpenSelection,
 * which builds and opens the SELECT. That order matters, because both the dialog and the select
 * list are driven by FieldsRules. DeleteCondition carries the choice between the methods: empty
 * means the whole archive, so a cancelled search stores a condition meant to match nothing.
 */
#include "frame/admin/DeleteArchivesFormUnit.h"

#include "components/ComponentServicesUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/admin/AdminCommon.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QResizeEvent>

using namespace admin;

namespace {

// Compares the id with a text equal to the column's own name, which matches no row as long as no
// record has that text as its id. A cancelled search needs such a condition because an empty one
// selects everything.
const QString kNoRecord = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");

// Accepts a letter or underscore followed by letters, digits or underscores: "TEXT_FIELD1" passes,
// while "1A", "A B" and an empty name fail. Accepted names are put into the SQL text unquoted by
// selectColumns.
bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

TDeleteArchivesForm::TDeleteArchivesForm(QWidget *owner) : TZQAppPopForm(owner)
{
    setObjectName(QStringLiteral("DeleteArchivesForm"));
    setCaption(QStringLiteral("档案删除窗口"));
    setClientSize(830, 500);
    setFixedSize(830, 500);
    for (ui::Button *b : {button_add, button_edit, button_delete, button_save, button_cancel, Button_Print})
        b->setVisible(false);
    button_Ok->setCaption(QStringLiteral("删除"));
    DS->Button_First = button_Ok;
    Label24 = new TZQ3DLabel(Panel3);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->SetCaption(QStringLiteral("查找条件："));
    QyFieldName = new db::Query(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->setDatabaseName(DossaroSQLDataBase);
    QyFieldName->setCachedUpdates(true);
    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    FindFormDialog->Caption = QStringLiteral("档案");
    // The dialog calls back into this form, which is also its parent, so the captured pointer is
    // the object that owns the dialog.
    FindFormDialog->PopupWindow = [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); };
    Query->setDatabaseName(DossaroSQLDataBase);
    Query->DBNGride = DBGrid;
    Query->ZQDS = DS;
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    DBGrid->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        if (b == Qt::RightButton)
            DBGrid->RestoreDefaultLayout();
    };
}

void TDeleteArchivesForm::resizeEvent(QResizeEvent *e)
{
    TZQAppPopForm::resizeEvent(e);
    // Only the find, delete and close buttons show; they sit together on the right.
    int x = width() - 3 * 96 - 10;
    // At the fixed width of 830, x starts at 830 - 288 - 10 = 532, so the buttons stand at 532,
    // 628 and 724 and the last ends at 814. This runs after the base handler so that these
    // positions win; the top and height are kept.
    for (ui::Button *b : {button_find, button_Ok, button_close}) {
        b->setGeometry(x, b->y(), 90, b->height());
        x += 96;
    }
}

// Defined here, where TArchiveTypePickerForm is a complete type, as the unique_ptr in m_typePicker
// needs that to delete its form.
TDeleteArchivesForm::~TDeleteArchivesForm() = default;

void TDeleteArchivesForm::FormCreate(QObject *sender)
{
    TZQAppPopForm::FormCreate(sender);
    DBGrid->SetRowFill(true);
    DBGrid->LayoutFormName = QStringLiteral("DeleteArchivesForm");
    DBGrid->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    DBGrid->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid->LayoutUserId = CurrentUserId;
    DBGrid->KeepColumnOrder = true;
    FindFormDialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    FindFormDialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    FindFormDialog->Color = ui::Color(DefaultEditColor);
    FindFormDialog->SqlType = DefaultSqlType;
    FindFormDialog->AllDataSql = QStringLiteral("ARCHIVE_RECORD_TABLE");
}

void TDeleteArchivesForm::reloadFieldArrays()
{
    // The columns the configuration names that the archive table has, in their order.
    std::unique_ptr<db::Query> probe = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE 1 = 0"));
    // The probe's condition is never true, so it yields column definitions without rows. Names are
    // upper-cased here and in the loop below so that the comparison ignores case.
    QStringList columns;
    for (db::Field *f : probe->fieldList())
        columns << f->fieldName().toUpper();
    probe.reset();

    FieldsRules.clear();
    SortCaptions.clear();
    SortFields.clear();
    // The status and category columns are placed ahead of the configured ones, and the status
    // column's footer carries the word for the totals beside it.
    TFieldsData status = Column(QStringLiteral("STATUS"), QStringLiteral("状态"), QStringLiteral("C"), false, true,
                                QStringLiteral("B"), QStringLiteral("已审核;未审核"));
    status.DisplayWidth = 6;
    status.FooterText = QStringLiteral("合计");
    FieldsRules.append(status);
    TFieldsData type = Column(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), QStringLiteral("C"), false,
                              true, QStringLiteral("BS"));
    type.DisplayWidth = 20;
    FieldsRules.append(type);
    for (QyFieldName->first(); !QyFieldName->eof(); QyFieldName->next()) {
        const QString name = QyFieldName->fieldByName(QStringLiteral("FIELD_NAME")).asString().trimmed().toUpper();
        // A configured field that the table lacks is skipped, since naming it in the SELECT would
        // make the whole query fail.
        if (!plainName(name) || !columns.contains(name))
            continue;
        const QString caption = QyFieldName->fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString().trimmed();
        const QString typeCode = TypeCodeOfFieldType(QyFieldName->fieldByName(QStringLiteral("FIELD_TYPE")).asString().trimmed());
        TFieldsData d = Column(name, caption, typeCode, false, true,
                               QyFieldName->fieldByName(QStringLiteral("FIELD_FIND_TYPE")).asString().trimmed());
        d.DisplayWidth = qRound(StrToMoney(QyFieldName->fieldByName(QStringLiteral("FIELD_DISPLAY_WIDTH")).asString()));
        // The archive number is tested first, so it shows a count even if its type code is "N";
        // other numeric fields show a sum.
        if (name == QLatin1String("ARCHIVE_ID"))
            d.FooterText = QStringLiteral("@Count");
        else if (typeCode == QLatin1String("N"))
            d.FooterText = QStringLiteral("@Sum");
        FieldsRules.append(d);
        // The two lists are filled together, so an index in one names the same field in the other,
        // as OpenSelection needs when it offers the sort choices.
        if (QyFieldName->fieldByName(QStringLiteral("FIELD_ORDER_TYPE")).asString().trimmed() == QStringLiteral("是")) {
            SortCaptions << caption;
            SortFields << name;
        }
        // Registers the caption so that FindFormDialogPopupWindow can look it up later by field
        // name.
        SetFieldCaptionGlobal(TFieldKind::Master, name, caption);
    }
    FieldsRules.append(Column(QStringLiteral("VERIFY_NAME"), QStringLiteral("审核人员"), QStringLiteral("C"), false, true, QStringLiteral("T")));
    FieldsRules.append(Column(QStringLiteral("VERIFY_DATE"), QStringLiteral("审核日期"), QStringLiteral("D"), false, true, QStringLiteral("D")));
    FieldsRules.append(Column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true, QStringLiteral("T")));
    FieldsRules.append(Column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true, QStringLiteral("D")));
    FieldsRules.append(Column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true, QStringLiteral("T")));
    FieldsRules.append(Column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true, QStringLiteral("D")));
    // The two ids also belong in this list because selectColumns reads only the columns described
    // here.
    FieldsRules.append(Column(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), QStringLiteral("C"), true, false));
    FieldsRules.append(Column(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("C"), true, false));
    // The query, grid and dialog get the same list, so what can be searched matches what is
    // selected and shown.
    Query->SetFieldsData(FieldsRules);
    DBGrid->SetFieldsData(FieldsRules);
    FindFormDialog->SetFieldsData(FieldsRules);
}

// Turns STATUS into "M.STATUS", for instance. The category name is a subquery rather than an inner
// join, so an archive whose category is missing still appears, with a null name. The alias M must
// match the FROM clause in OpenSelection.
QString TDeleteArchivesForm::selectColumns() const
{
    // The described columns in their order; the category's name is read beside each archive.
    QStringList out;
    for (const TFieldsData &d : FieldsRules) {
        if (d.FieldName == QLatin1String("ARCHIVE_TYPE_NAME"))
            out << QStringLiteral("(SELECT T.ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE T WHERE T.ARCHIVE_TYPE_ID = "
                                  "M.ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME");
        else
            out << QStringLiteral("M.") + d.FieldName;
    }
    return out.join(QStringLiteral(", "));
}

void TDeleteArchivesForm::FormShow(QObject *sender)
{
    TZQAppPopForm::FormShow(sender);
    QyFieldName->close();
    QyFieldName->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE  ORDER BY FIELD_ORDER"));
    QyFieldName->open();
    if (QyFieldName->isEmpty()) {
        try {
            SeedDefaultFieldRows(*QyFieldName->database(), TFieldKind::Master);
        } catch (const std::exception &) {
            // the window goes on with the rows it reads, as without the defaults
        }
        // Reached whether or not the seeding succeeded; the query must be reopened to see rows
        // added since it was first read.
        QyFieldName->close();
        QyFieldName->open();
    }
    // The old result is closed before its field rules are replaced.
    Query->CloseData();
    reloadFieldArrays();
    askCondition();
}

void TDeleteArchivesForm::askCondition()
{
    if (!FindFormDialog->Execute()) {
        // Cancelling still goes on to OpenSelection, which replaces any earlier result with an
        // empty one instead of leaving it there to be deleted.
        DeleteCondition = kNoRecord;
        Label24->SetCaption(QStringLiteral("查找条件："));
    } else if (FindFormDialog->IsAllData()) {
        DeleteCondition.clear();
        Label24->SetCaption(QStringLiteral("查找条件："));
    } else {
        // The pieces are joined with nothing between them, so they must bring their own operators
        // and blanks.
        DeleteCondition = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        Label24->SetCaption(QStringLiteral("查找条件：") + FindFormDialog->ConditionText());
    }
    Label24->setGeometry(10, 4, 810, 22);
    Label24->SetAlignment(Qt::AlignCenter);
    OpenSelection();
}

void TDeleteArchivesForm::button_findClick(QObject *)
{
    askCondition();
}

void TDeleteArchivesForm::OpenSelection()
{
    // The user is asked only while no order is set and there are at least two fields to choose
    // from. Once set, the order stays for later searches; an empty answer falls through to the
    // archive number, which also counts as set.
    if (OrderBy.isEmpty() && SortCaptions.size() > 1)
        OrderBy = ChooseOrderBy(SortCaptions, SortFields, QString(), QStringLiteral("排序方式选择"));
    if (OrderBy.isEmpty())
        OrderBy = QStringLiteral(" ORDER BY ARCHIVE_ID");
    const QString from = QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ZQ_ARCHIVE_MASTER_TABLE M");
    // With a condition, the order is appended directly, so it must start with a blank, as the
    // default does. Without one, a blank is added here, and a doubled blank does no harm in SQL.
    SelectSql = DeleteCondition.isEmpty() ? from + QStringLiteral(" ") + OrderBy
                                          : from + QStringLiteral(" WHERE ") + DeleteCondition + OrderBy;
    Query->disableControls();
    try {
        Query->CloseData();
        Query->sql().setText(SelectSql);
        Query->OpenData();
    } catch (...) {
        // disableControls must be matched on the failing path too, or the grid would stay cut off
        // from the query; the error is then passed on to the caller.
        Query->enableControls();
        throw;
    }
    Query->enableControls();
    if (Query->active())
        Query->ApplyGridLayout();
}

void TDeleteArchivesForm::button_OkClick(QObject *sender)
{
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有要被删除的档案记录"));
        return;
    }
    const QString tail = QStringLiteral("(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,在删除了不该删除的资料有用刚做的数据备份恢复)");
    // The wording follows DeleteCondition, so the user is told when the whole archive is about to
    // go rather than a selection.
    const QString question = DeleteCondition.isEmpty() ? QStringLiteral("是否要删除全部档案资料") + tail
                                                       : QStringLiteral("是否要删除这些档案资料") + tail;
    // Nothing is deleted in this method itself; the base handler is reached only after a yes.
    if (MessageAsk(question))
        TZQAppPopForm::button_OkClick(sender);
}

void TDeleteArchivesForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    if (fieldName == QLatin1String("ARCHIVE_TYPE_NAME")) {
        // The picker is made on first use and kept for later calls. It has no parent, so the
        // unique_ptr is its only owner.
        if (!m_typePicker)
            m_typePicker = std::make_unique<TArchiveTypePickerForm>(nullptr);
        SelectArchiveType(*m_typePicker, value, id, QString());
        return;
    }
    static const QRegularExpression text(QStringLiteral("^TEXT_FIELD([0-9]+)$"));
    const QRegularExpressionMatch m = text.match(fieldName);
    if (!m.hasMatch())
        return;
    // "TEXT_FIELD7" gives 7 and goes on, while "TEXT_FIELD13" is turned away below. A number too
    // large for int converts to 0 and is turned away as well.
    const int n = m.captured(1).toInt();
    if (n < 1 || n > 12)
        return;
    // The lookup may return null, in which case the list opens with an empty caption.
    const QString *caption = FieldCaptionGlobal(TFieldKind::Master, fieldName);
    SelectTextField(n, value, id, caption ? *caption : QString());
}
