/*
 * Edits five on/off settings and one numbering mode in a single dialog. The constructor only lays
 * out the controls; the show handler fills them from the stored settings, and the OK handler
 * writes all six values back and sets the shared NumberingMode. Both handlers pair check box and
 * key by position, so the key table and the box order have to change together.
 */
#include "lib/SetAutoIDFormUnit.h"

#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"

namespace {
// These strings are the names the settings are stored under; after renaming one, values saved
// under the old name are no longer found.
const char *const kKeys[5] = {"档案编号", "档案明细编号", "档案借阅编号", "过期未还提醒", "导入电子文件"};
}

TSetAutoIDForm::TSetAutoIDForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetAutoIDForm"));
    setCaption(QStringLiteral("编号方式设置窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setBorderIcons(false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(604, 214);

    const QStringList captions = {QStringLiteral("系统自动填写档案编号"),
                                  QStringLiteral("系统自动填写档案明细编号"),
                                  QStringLiteral("系统自动填写档案借阅编号"),
                                  QStringLiteral("启动借阅档案过期未还提醒"),
                                  QStringLiteral("导入档案时同时导入电子文件")};
    // Addresses of the member pointers, so the loop can assign the members themselves.
    ui::CheckBox **boxes[5] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5};
    for (int i = 0; i < 5; ++i) {
        *boxes[i] = new ui::CheckBox(this, captions[i]);
        ui::setName(*boxes[i], QStringLiteral("CheckBox%1").arg(i + 1));
        // Rows are 30 apart: the fifth box (i = 4) starts at 136 and ends at 158, above the button
        // at 170.
        ui::setBounds(*boxes[i], 16, 16 + i * 30, 260, 22);
    }

    RadioGroup1 = new ui::RadioGroup(this, QStringLiteral("档案编号方式及重复检查设置"));
    ui::setName(RadioGroup1, QStringLiteral("RadioGroup1"));
    ui::setBounds(RadioGroup1, 290, 12, 300, 120);
    RadioGroup1->setColumns(2);
    // The item's position is the number saved and loaded as the mode, for example 2 for "按档案类别编号";
    // reordering the items would change what stored values mean.
    RadioGroup1->setItems({QStringLiteral("统一档案编号"), QStringLiteral("按一级档案类别编号"),
                           QStringLiteral("按档案类别编号"), QStringLiteral("不检查重复编号")});
    RadioGroup1->setItemIndex(0);

    Button_ok = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 400, 170, 90, 28);
    Button_ok->setCancel(true);
    Button_ok->setDefault(true);   // Enter saves as the button does
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };

    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSetAutoIDForm::FormShow(QObject *)
{
    CheckBox1->setChecked(IsSettingOn(QString::fromUtf8(kKeys[0])));
    CheckBox2->setChecked(IsSettingOn(QString::fromUtf8(kKeys[1])));
    // Replaces the constructor's fixed caption with one built from the current DetailTitleName.
    CheckBox2->setCaption(QStringLiteral("系统自动填写") + DetailTitleName + QStringLiteral("编号"));
    CheckBox3->setChecked(IsSettingOn(QString::fromUtf8(kKeys[2])));
    CheckBox4->setChecked(IsSettingOn(QString::fromUtf8(kKeys[3])));
    CheckBox5->setChecked(IsSettingOn(QString::fromUtf8(kKeys[4])));
    // Must come before NumberingMode is read for the radio group.
    LoadNumberingMode();
    RadioGroup1->setItemIndex(NumberingMode);
}

void TSetAutoIDForm::Button_okClick(QObject *)
{
    const ui::CheckBox *boxes[5] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    for (int i = 0; i < 5; ++i)
        SaveSetting(QString::fromUtf8(kKeys[i]),
                    boxes[i]->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
    const int index = RadioGroup1->itemIndex();
    SaveSetting(QStringLiteral("分类编号"), QString::number(index));
    // Keeps the in-memory mode in step with the value just saved.
    NumberingMode = index;
    setModalResult(ui::mrOk);
    // A modal result ends only a modal run; a window shown any other way has to be closed
    // explicitly.
    if (!inModalRun())
        close();
}
