// TZQDataSource: the window's buttons by dataset state and rights, and its controls' colours and
// locks by state, class and Tag.

#include "ZQQueryFixture.h"

#include "components/ZQLEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "platform/dbui/DBControls.h"

#include <QPushButton>

using namespace zqtest;
using testsupport::Responder;

namespace {

// The four colours differ from one another, so a control still showing Untouched proves that
// nothing wrote its colour, and Focus can be told from Browse and Edit.
constexpr ui::Color Browse = 0x112233, Edit = 0x445566, Focus = 0x778899, Untouched = 0x010101;

// Gives each test a window whose query is already open in browse state with ActiveColor on.
// HookStateChange is left to the tests, because they first create the controls or buttons that it
// has to deal with.
class DataSourceStates : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        // The base set-up may skip the test, and a skip does not leave this function by itself.
        // Without the return the lines below would use a database that was not set up.
        if (IsSkipped())
            return;
        insertItem(*database, "A1", "第一");
        w = std::make_unique<ItemWindow>();
        w->cached();
        // Colours, ActiveColor and the handler are set before OpenData, so the state change caused
        // by opening already finds them in place.
        w->ds->BrowseColor = Browse;
        w->ds->EditColor = Edit;
        w->ds->ColorOnFocus = Focus;
        w->ds->ActiveColor = true;
        w->ds->OnStateChange = [this](QObject *) { ++windowHandlerRuns; };
        w->query->OpenData();
    }
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up still exists. After a skipped
        // set-up the pointer is null and reset does nothing.
        w.reset();
        BackendTest::TearDown();
    }
    void toEdit() { w->query->EditData(); }
    void toBrowse() { w->query->CancelData(); }

    // Null when SetUp was skipped.
    std::unique_ptr<ItemWindow> w;
    // Counts calls of the window's own OnStateChange handler, to prove that hooking the data
    // source does not displace it.
    int windowHandlerRuns = 0;
};

// Asks the control in its own terms. The order matters: a control that fits several of these types
// is answered by the first match, so the button edits report their own ReadOnly before the general
// tests are tried. A control that fits none counts as not read only.
bool readOnlyOf(QWidget *c)
{
    if (auto *e = dynamic_cast<TZQCustomComboEdit *>(c))
        return e->ReadOnly();
    if (auto *e = dynamic_cast<TZQLCustomComboEdit *>(c))
        return e->ReadOnly();
    if (auto *d = dynamic_cast<dbui::DataControl *>(c))
        return d->readOnly();
    if (auto *e = qobject_cast<QLineEdit *>(c))
        return e->isReadOnly();
    return false;
}

// The widget must also be a ui::Control, because the result of the cast is used directly.
ui::Color colourOf(QWidget *c) { return dynamic_cast<ui::Control *>(c)->color(); }

} // namespace

// Withholds one right at a time and walks through browse, edit and browse again, comparing the
// enabled state of every linked button with a value computed from the table.
TEST_P(DataSourceStates, ButtonsByStateAndRights)
{
    // The form is the parent and so owns the buttons; the test never deletes them.
    auto button = [&](const char *name) {
        auto *b = new QPushButton(w->form);
        b->setObjectName(name);
        return b;
    };
    TZQDataSource &ds = *w->ds;
    ds.Button_Add = button("button_add");
    ds.ButtonNew = button("button_close");   // a close button linked as ButtonNew
    ds.Button_Edit = button("button_edit");
    ds.Button_Delete = button("button_delete");
    ds.Button_Print = button("button_print");
    ds.Button_Check = button("button_check");
    ds.Button_Save = button("button_save");
    ds.Button_Cancel = button("button_cancel");
    ds.ButtonFind = button("button_find");
    ds.SpeedButton1 = button("speed1");
    // Hooking comes after the window assigned its handler in SetUp and after the buttons were
    // linked. The run counter below shows that this handler is still called.
    ds.HookStateChange();

    // Which right each button follows (nullptr: none); whether it is on in browse state.
    struct Link {
        QPointer<QWidget> button;
        // A pointer to member lets the same table entry find the current value of the right in
        // each pass.
        bool TZQDataSource::*right;
        bool onInBrowse;
    };
    // Save and Cancel are the two entries that are off in browse state and on while editing. They
    // follow no right, so withholding one must not affect them.
    const std::vector<Link> links = {
        {ds.Button_Add, &TZQDataSource::RightAdd, true},   {ds.ButtonNew, &TZQDataSource::RightAdd, true},
        {ds.Button_Edit, &TZQDataSource::RightEdit, true}, {ds.Button_Delete, &TZQDataSource::RightDelete, true},
        {ds.Button_Print, &TZQDataSource::RightPrint, true}, {ds.Button_Check, &TZQDataSource::RightCheck, true},
        {ds.Button_Save, nullptr, false},                  {ds.Button_Cancel, nullptr, false},
        {ds.ButtonFind, nullptr, true},                    {ds.SpeedButton1, nullptr, true},
    };
    // The leading nullptr is the run in which nothing is withheld, which makes six runs of three
    // passes.
    bool TZQDataSource::*rights[] = {nullptr, &TZQDataSource::RightAdd, &TZQDataSource::RightEdit,
                                     &TZQDataSource::RightDelete, &TZQDataSource::RightPrint,
                                     &TZQDataSource::RightCheck};
    for (bool TZQDataSource::*withheld : rights) {
        // The second browse pass checks that leaving the edit state turns the buttons back, not
        // just that they started out right.
        for (bool editing : {false, true, false}) {
            SCOPED_TRACE(::testing::Message() << "right withheld " << (withheld ? "yes" : "none")
                                              << (editing ? ", editing" : ", browsing"));
            // The rights are rebuilt before the state changes, because the buttons are compared
            // right after that change. Starting from all true also clears what the previous run
            // withheld.
            ds.RightAdd = ds.RightEdit = ds.RightDelete = ds.RightPrint = ds.RightCheck = true;
            if (withheld)
                ds.*withheld = false;
            const int runs = windowHandlerRuns;
            // In the first pass the query is already in browse state, so there is no transition to
            // wait for and StateChanged is called directly. The third pass comes from the edit
            // state and gets there through CancelData.
            editing ? toEdit() : (w->query->state() == db::dsEdit ? toBrowse() : ds.StateChanged());
            EXPECT_GT(windowHandlerRuns, runs);   // the window's own handler still runs
            for (const Link &l : links) {
                const bool right = !l.right || ds.*l.right;
                // Example: with RightEdit withheld, Button_Edit gives true && false in browse
                // state and false && false while editing, so it is off in both. Button_Save while
                // editing gives !false && true, so it is on.
                const bool on = (editing ? !l.onInBrowse : l.onInBrowse) && right;
                EXPECT_EQ(l.button->isEnabled(), on) << l.button->objectName().toStdString();
            }
        }
    }

    // With ActiveColor off nothing changes.
    ds.RightAdd = true;
    // Settles the buttons for browse state with Add on and Save off. If the edit below were
    // applied to them, both would flip, so finding them unchanged is the proof.
    ds.StateChanged();
    w->query->SilentEdit = true;
    w->query->EditData();
    EXPECT_TRUE(ds.Button_Add->isEnabled());
    EXPECT_FALSE(ds.Button_Save->isEnabled());
    w->query->CancelData();
}

// Puts one control for each table row on the same form and checks them all in three passes. The
// table is the specification: the same class can behave differently by Tag alone.
TEST_P(DataSourceStates, ControlsByClassTagAndState)
{
    // The button value is compared only for enabled TZQCustomComboEdit controls; in other rows it
    // is a filler.
    struct Expect {
        bool readOnly, enabled, button;
        ui::Color colour;
    };
    struct Case {
        const char *cls;
        int tag;
        Expect browse, edit;
    };
    // What a freshly made control looks like, for rows where the data source must leave it alone.
    const Expect same{false, true, true, Untouched};
    // The common pattern: plain(true) is read only in the Browse colour, plain(false) is writable
    // in the Edit colour.
    auto plain = [](bool browse) { return Expect{browse, true, true, browse ? Browse : Edit}; };
    // Rows of one class are best read together. TZQComboEdit with Tag 0 has its button off in
    // browse and on in edit state, Tags 6 and 7 turn that round, and Tags 2 and 7 also stay read
    // only while editing. List boxes are locked through enabled instead of read only.
    const std::vector<Case> cases = {
        {"TZQEdit", 0, plain(true), plain(false)},
        {"TZQEdit", 500, plain(true), plain(false)},
        {"TZQEdit", 6, plain(true), plain(false)},
        {"TZQEdit", 2, {true, true, true, Browse}, {true, true, true, Edit}},
        {"TZQEdit", 3, same, same},                       // not a data-bound edit: untouched
        {"TZQEdit", 5, same, {false, false, true, Untouched}},
        {"TZQEdit", 30, same, {false, false, true, Untouched}},
        {"TZQEdit", 100, same, same},
        {"TZQComboEdit", 0, {true, true, false, Browse}, {false, true, true, Edit}},
        {"TZQComboEdit", 2, {true, true, false, Browse}, {true, true, true, Edit}},
        {"TZQComboEdit", 6, {true, true, true, Browse}, {false, true, false, Edit}},
        {"TZQComboEdit", 7, {true, true, true, Browse}, {true, true, false, Edit}},
        {"TZQComboEdit", 5, same, {false, false, true, Untouched}},
        {"TZQListBox", 0, {false, true, true, Browse}, {false, false, true, Edit}},
        {"TZQListBox", 2, {false, true, true, Browse}, {false, true, true, Edit}},
        {"TZQComboBox", 0, {false, true, true, Browse}, {false, false, true, Edit}},
        {"TZQComboBox", 2, {false, true, true, Browse}, {false, true, true, Edit}},
        {"TZQDBEdit", 0, plain(true), plain(false)},
        {"TZQDBEdit", 2, {true, true, true, Browse}, {true, true, true, Edit}},
        {"TZQDBEdit", 3, {true, true, true, Untouched}, {true, true, true, Untouched}},
        {"TZQDBEdit", 4, {true, true, true, Untouched}, {true, true, true, Untouched}},
        {"TZQDBComboEdit", 0, {true, true, false, Browse}, {false, true, true, Edit}},
        {"TZQDBComboEdit", 7, {true, true, true, Browse}, {true, true, false, Edit}},
        {"TZQLDBComboEdit", 0, plain(true), plain(false)},
        {"TZQLDBComboEdit", 7, {true, true, true, Browse}, {true, true, true, Edit}},
        {"TZQLComboEdit", 2, {true, true, true, Browse}, {true, true, true, Edit}},
        {"TZQDBComboBox", 0, plain(true), plain(false)},
        {"TZQDBComboBox", 2, {true, true, true, Browse}, {true, true, true, Edit}},
        {"TZQDBLookupComboBox", 0, plain(true), plain(false)},
        {"TZQDBLookupComboBox", 2, {false, true, true, Browse}, {false, true, true, Edit}},
        {"TZQDBLookupComboBox", 200, {false, true, true, Browse}, {false, true, true, Edit}},
        {"TZQDBLookupListBox", 0, plain(true), plain(false)},
        {"TZQNDBGrid", 0, {false, true, true, Untouched}, {false, false, true, Untouched}},
        {"TZQNDBGrid", 1, same, same},
        {"TZQNDBGrid", 30, {false, true, true, Untouched}, {false, false, true, Untouched}},
    };
    // Runs parallel to cases: controls[i] was built from cases[i], so every row must push exactly
    // one widget.
    std::vector<QWidget *> controls;
    for (const Case &c : cases) {
        QWidget *widget = nullptr;
        const QString cls = c.cls;
        // A class name that matches no branch ends as a TZQNDBGrid, so a new class in the table
        // needs its own branch here.
        if (cls == "TZQEdit")
            widget = new TZQEdit(w->form);
        else if (cls == "TZQComboEdit")
            widget = new TZQComboEdit(w->form);
        else if (cls == "TZQListBox")
            widget = new TZQListBox(w->form);
        else if (cls == "TZQComboBox")
            widget = new TZQComboBox(w->form);
        else if (cls == "TZQDBEdit")
            widget = new TZQDBEdit(w->form);
        else if (cls == "TZQDBComboEdit")
            widget = new TZQDBComboEdit(w->form);
        else if (cls == "TZQLDBComboEdit")
            widget = new TZQLDBComboEdit(w->form);
        else if (cls == "TZQLComboEdit")
            widget = new TZQLComboEdit(w->form);
        else if (cls == "TZQDBComboBox")
            widget = new TZQDBComboBox(w->form);
        else if (cls == "TZQDBLookupComboBox")
            widget = new TZQDBLookupComboBox(w->form);
        else if (cls == "TZQDBLookupListBox")
            widget = new TZQDBLookupListBox(w->form);
        else
            widget = new TZQNDBGrid(w->form);
        // Tag and colour must be set before hooking, because HookStateChange already colours the
        // controls for the current state.
        ui::setTag(widget, c.tag);
        dynamic_cast<ui::Control *>(widget)->setColor(Untouched);
        controls.push_back(widget);
    }
    w->ds->HookStateChange();
    for (bool editing : {false, true, false}) {
        // As with the buttons, the first pass has no transition, so the colours are applied by a
        // direct call.
        editing ? toEdit() : (w->query->state() == db::dsEdit ? toBrowse() : w->ds->ApplyStateColors());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const Expect &e = editing ? c.edit : c.browse;
            QWidget *widget = controls[i];
            const QString cls = c.cls;
            SCOPED_TRACE(::testing::Message() << c.cls << " Tag " << c.tag << (editing ? " editing" : " browsing"));
            EXPECT_EQ(readOnlyOf(widget), e.readOnly);
            EXPECT_EQ(widget->isEnabled(), e.enabled);
            // Disabled combos are left out. TZQComboEdit with Tag 5 is disabled while editing, so
            // its button value in the table is not compared.
            if (auto *combo = dynamic_cast<TZQCustomComboEdit *>(widget); combo && e.enabled) {
                EXPECT_EQ(combo->ButtonEnabled(), e.button);
            }
            EXPECT_EQ(colourOf(widget), e.colour);
            // For these two Tags the tab stop is checked as well: TZQDBEdit loses the TabFocus
            // bit, while the plain TZQEdit with Tag 3 keeps it.
            if (c.tag == 3 || c.tag == 4) {
                EXPECT_EQ(widget->focusPolicy() & Qt::TabFocus, cls == QLatin1String("TZQDBEdit") ? 0 : int(Qt::TabFocus));
            }
            // A coloured control must also have its focus colours updated. ColorNotOnFocus has to
            // follow the state colour, since that is what comes back when the focus leaves.
            // ColorOnFocus is Focus only while editing; in browse state it equals Browse, so
            // entering the control shows no change.
            if (e.colour != Untouched) {
                auto *family = dynamic_cast<TZQEditFamily *>(widget);
                EXPECT_EQ(family->ColorNotOnFocus, e.colour);
                EXPECT_EQ(family->ColorOnFocus, editing ? Focus : Browse);
            }
        }
    }
}

// Master and detail mode divide the controls by Tag: in this table detail mode takes 500 and
// above, master mode takes lower ones. Tag 502 in detail mode behaves like Tag 2 in master mode.
TEST_P(DataSourceStates, MasterAndDetailModesHandleTheirOwnTagRange)
{
    struct Case {
        bool detail;
        int tag;
        bool comboEdit;
        bool handled;          // recoloured and locked by the state
        // Still read only in edit state; it has meaning only when handled is true.
        bool alwaysReadOnly;
    };
    const std::vector<Case> cases = {
        {false, 0, false, true, false},   {false, 100, false, true, false},   // 100 has no meaning here
        {false, 30, false, true, false},  {false, 2, false, true, true},
        {false, 500, false, false, false}, {false, 5, true, false, false},    // edits with a button, Tag 5
        {true, 0, false, false, false},   {true, 499, false, false, false},
        {true, 500, false, true, false},  {true, 502, false, true, true},
        {true, 600, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.detail ? "detail" : "master") << " mode, Tag " << c.tag);
        // A window of its own for each case keeps the mode flag and the control from reaching the
        // next case.
        ItemWindow win;
        win.cached();
        win.ds->BrowseColor = Browse;
        win.ds->EditColor = Edit;
        win.ds->ActiveColor = true;
        (c.detail ? win.ds->IS_DETAIL_CHANGE : win.ds->IS_MASTER_CHANGE) = true;
        // The casts give both branches the common type that the conditional operator needs.
        QWidget *control = c.comboEdit ? static_cast<QWidget *>(new TZQComboEdit(win.form))
                                       : static_cast<QWidget *>(new TZQEdit(win.form));
        ui::setTag(control, c.tag);
        dynamic_cast<ui::Control *>(control)->setColor(Untouched);
        // Hooked before the query opens, so here the colours come with a real state change into
        // browse.
        win.ds->HookStateChange();
        win.query->OpenData();
        EXPECT_EQ(colourOf(control), c.handled ? Browse : Untouched);
        // In browse state every handled control is read only, whatever alwaysReadOnly says; the
        // difference shows after EditData.
        EXPECT_EQ(readOnlyOf(control), c.handled);
        win.query->EditData();
        EXPECT_EQ(colourOf(control), c.handled ? Edit : Untouched);
        EXPECT_EQ(readOnlyOf(control), c.handled && c.alwaysReadOnly);
        win.query->CancelData();
    }
}

TEST_P(DataSourceStates, WithActiveColorOffAppendingRecoloursNothing)
{
    auto *edit = new TZQEdit(w->form);
    // No state change follows, so the Browse colour expected next comes from the hooking itself.
    w->ds->HookStateChange();
    EXPECT_EQ(colourOf(edit), Browse);
    w->query->SilentEdit = true;                     // the query switches ActiveColor off
    w->query->AppendData();
    EXPECT_FALSE(w->ds->ActiveColor);
    // Colour and lock stay as they were in browse state, although a record is being appended.
    EXPECT_EQ(colourOf(edit), Browse);
    EXPECT_TRUE(edit->isReadOnly());
    w->query->CancelData();
    // Switching ActiveColor off lasts only for the silent operation; cancelling turns it on again.
    EXPECT_TRUE(w->ds->ActiveColor);
}

// The suite runs for SQLite only, and the name function labels the runs by backend.
INSTANTIATE_TEST_SUITE_P(Backends, DataSourceStates, ::testing::Values(db::Backend::SQLite),
                         zqtest::backendParamName);
