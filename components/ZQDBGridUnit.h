#pragma once
// The plain data grid: focus colour and the per-cell attribute hook of the list grid; memo and
// picture fields drawn in their cells and opened in a small viewer window ("Memofield") when the
// user clicks such a cell. One viewer serves the whole program.

#include "lib/ZQFun.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <functional>

class TFormMemo : public ui::Form {
    Q_OBJECT
public:
    explicit TFormMemo(QWidget *owner = nullptr);
    dbui::DBMemo *DBMemo1;
    dbui::DBImage *DBImage1;
};

class TZQDBGrid : public dbui::DBGrid {
    Q_OBJECT
public:
    explicit TZQDBGrid(QWidget *parent = nullptr);
    ~TZQDBGrid() override;

    // The grid's data source, also given to the grid's own link whose activity change closes
    // the viewer.
    void setDataSource(dbui::DataSource *s) override;

    bool MemoEditable = true;
    ui::Color ColorOnFocus = ui::clAqua;
    bool FocusColorChange = false;
    // Declared for the windows; the grid never fires or reads them.
    ui::NotifyEvent PopWindowClick;
    std::function<void(QStringList *&Value)> IntoDown;
    bool EditState = false;

    void SetFieldsData(const TFieldsDataArray &fieldsData) { m_fieldsData = fieldsData; m_setUp = false; }
    // The column set-up from the descriptors, once per opening.
    void ApplyFieldsData();
    void CloseMemoForm();
    // The program's one viewer (nullptr until a grid needed it).
    static TFormMemo *MemoForm();

    void doEnter() override;
    void doExit() override;
    void drawCell(dbui::CellPaint &cell) override;
    // What a click on a cell does (also run by the grid's own clicks).
    void CellClick(int row, int column);

private:
    class ActiveLink : public dbui::DataLink {
    public:
        explicit ActiveLink(TZQDBGrid *g) : m_grid(g) {}
        void activeChanged() override;
    private:
        TZQDBGrid *m_grid;
    };
    void ensureViewer();

    ActiveLink m_activeLink;
    TFieldsDataArray m_fieldsData;
    bool m_setUp = false;
    bool m_createdViewer = false;
    ui::Color m_savedColor = ui::clDefault;
};
