#pragma once
// The condition texts of the two condition builders (TFindFormDialog and TFindSimpleFormDialog),
// built without a window: one column descriptor, the chosen relation and what the user typed or
// picked give either one SQL piece and its readable value, or the message and the editor to
// focus. Typed values enter the SQL only as literals of their type (db::quoteLiteral for texts,
// numbers re-read as numbers); column names and sub-queries come only from the descriptor.

#include "lib/ZQFun.h"

#include <QString>

// The builder a condition is made for: the two differ in a few kinds.
enum class TFindBuilder { Multi, Simple };

// The editor a refused condition sends the focus to.
enum class TFindFocus { None, FieldList, RelationList, TextEdit, ChoiceList, DateEdit, YearEdit, MonthEdit };

// The display text of the relation that becomes LIKE with a pattern.
inline const QString FindLikeText = QStringLiteral("相似");
// The relation a locked relation list stands at.
inline const QString FindEqualText = QStringLiteral("等于");

// Refusal of a kind that builds no comparison.
inline const QString FindNoConditionMessage = QStringLiteral("此查找字段的查找方式不能组成查找条件");

// What the form holds when a condition is asked for.
struct TFindConditionInput {
    QString Relation;            // DisplayText of the chosen relation
    QString SqlOperator;         // its SqlOperator
    bool RelationLocked = false; // the relation list is locked at "等于"
    QString Text;                // the visible editor: text box, choice list or date box
    QString Year;
    QString Month;
    QString PickedId;            // ID of the last PopupWindow answer
    QString PickedValue;         // Value of the last PopupWindow answer
};

struct TFindConditionResult {
    bool Ok = false;
    QString Piece;               // the SQL condition, without connector
    QString Value;               // v, as the readable line shows it
    bool RelationLocked = false; // the line is written with a locked relation ("等于")
    QString Message;             // why it was refused
    TFindFocus Focus = TFindFocus::None;
};

// Q: TableAlias + "." + FieldName, or FieldName without an alias.
QString FindColumn(const TFieldsData &field);
// QV: the same with ValueList.
QString FindValueColumn(const TFieldsData &field);
// A column counts as a number column when its TypeCode is not "C".
bool IsFindNumberColumn(const TFieldsData &field);

// The literals. Texts through db::quoteLiteral, dates through db::dateLiteral; a number is the text read by StrToMoney and written
// back as a plain decimal number. The pattern of "相似" looks for the value anywhere in the text,
// its "%" and "_" as themselves (it carries its ESCAPE clause).
QString FindTextLiteral(const QString &value);
QString FindPatternLiteral(const QString &value);
QString FindNumberLiteral(const QString &value);

// 100 x year + month, and 10000 x year + 100 x month + day, of a column in the dialect.
QString FindYearMonthNumber(const QString &column, TSqlType dialect);
QString FindDateNumber(const QString &column, TSqlType dialect);

// The condition of one descriptor; Ok false with Message and Focus when a check fails.
TFindConditionResult BuildFindCondition(const TFieldsData &field, const TFindConditionInput &input,
                                        TSqlType dialect, TFindBuilder builder = TFindBuilder::Multi);

// The readable line: " " caption " " relation " " value, or " " caption " 等于 " value with a
// locked relation; connector is empty for the first line, else " 并且 " or " 或着 ".
QString FindConditionLine(const QString &connector, const QString &caption, const QString &relation,
                          bool relationLocked, const QString &value);

// The connectors of later lines and pieces.
inline const QString FindAndLine = QStringLiteral(" 并且 ");
inline const QString FindOrLine = QStringLiteral(" 或着 ");
inline const QString FindAndPiece = QStringLiteral(" and ");
inline const QString FindOrPiece = QStringLiteral(" or ");

// A line made first: its leading connector and the blanks after it become one blank.
QString FindLineAsFirst(const QString &line);
// A piece made first: a leading " and " or " or " is removed.
QString FindPieceAsFirst(const QString &piece);

// The text box's clean-up as the user types (TextEditChange): the multi builder's steps, and
// for the simple builder the full-width "？" step in front.
QString FindCleanTypedText(const QString &text, TFindBuilder builder);
