#pragma once
// TSetArchiveDetailFieldForm: the field layout designer on the detail columns
// (SYS_ARCHIVE_DETAIL_FIELD_TABLE), captioned with the word for detail records, with the title
// button "修改标题" that opens the renaming of that word. The title button, like "关闭", ends
// the designer once its command has run; LayoutChanged stays as the slot commands left it.
//
// The detail list opens it for a system administrator, hands it its open configuration query
// (FieldQuery), reads LayoutChanged afterwards and re-reads DetailTitleName for its captions.

#include "fieldconfig/SetArchiveFieldFormUnit.h"

class TSetArchiveDetailFieldForm : public TFieldLayoutDesigner {
    Q_OBJECT
public:
    explicit TSetArchiveDetailFieldForm(QWidget *owner = nullptr);

    ui::Button *BitBtn1;   // "修改标题"

    void FormShow(QObject *sender) override;
    void BitBtn1Click(QObject *sender);
};
