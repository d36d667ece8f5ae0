#pragma once
// The controls the windows are built from: thin subclasses of the Qt widgets with the members
// the windows use (Tag and Name through Component.h, colours as BGR integers, the enter, exit,
// change and key hooks). Every control registers with the form it is created in.
//
// Key routing (see Form.h): for a key typed into a control, the form previews the key first
// (OnKeyDown), then the control's keyDown(); for a character, the control's keyPress() filter
// runs before the form's OnKeyPress, and a character turned into 0 or a control code such as 15
// inserts nothing.

#include "platform/ui/Colors.h"
#include "platform/ui/Component.h"
#include "platform/ui/Events.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

class QButtonGroup;
class QHBoxLayout;

namespace ui {

// What every control adds to its widget. Not a QObject: mixed into the widget classes below.
class Control {
public:
    explicit Control(QWidget *self);
    virtual ~Control();

    QWidget *widget() const { return m_self; }

    Color color() const { return widgetColor(m_self); }
    virtual void setColor(Color c) { setWidgetColor(m_self, c); }

    // Enter and exit steps (focus in and out); the defaults fire OnEnter and OnExit.
    virtual void doEnter();
    virtual void doExit();
    // Key steps; the defaults fire OnKeyDown and OnKeyPress.
    virtual void keyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void keyPress(QChar &key);

    // Gives the focus back to this control once the current focus change is over (for an exit
    // check that failed).
    void takeFocusBack();
    // True while a control that called takeFocusBack() is getting the focus back.
    bool reclaimingFocus() const { return m_reclaiming; }

    NotifyEvent OnEnter, OnExit, OnChange, OnClick, OnDblClick;
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

protected:
    // Called by the widget classes from their focus events.
    void focusEntered();
    void focusLeft();

private:
    QWidget *m_self;
    bool m_reclaiming = false;
};

// The control that takes part in key routing for w (w or the nearest ancestor that is one,
// inside w's window), or nullptr.
Control *controlFor(QWidget *w);

void setBounds(QWidget *w, int left, int top, int width, int height);

enum class CharCase { Normal, Upper, Lower };

class Label : public QLabel, public Control {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr, const QString &caption = {});
    QString caption() const { return text(); }
    void setCaption(const QString &c) { setText(c); }
    void setTransparent(bool on);
protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

enum class Bevel { None, Lowered, Raised };

class Panel : public QFrame, public Control {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString &c);
    void setBevelOuter(Bevel b);
    Bevel bevelOuter() const { return m_bevel; }
protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
private:
    QString m_caption;
    Bevel m_bevel = Bevel::Raised;
};

class GroupBox : public QGroupBox, public Control {
    Q_OBJECT
public:
    explicit GroupBox(QWidget *parent = nullptr, const QString &caption = {});
    QString caption() const { return title(); }
    void setCaption(const QString &c) { setTitle(c); }
};

class Edit : public QLineEdit, public Control {
    Q_OBJECT
public:
    explicit Edit(QWidget *parent = nullptr);

    // 0 means no limit.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n);
    // A limit in GBK bytes (0: none) for a box whose text goes into a column of that width: typed,
    // pasted and input-method text stops where the next character would no longer fit.
    int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int n);
    // A password character (0 for none) shows every character as that one.
    QChar passwordChar() const { return m_passwordChar; }
    void setPasswordChar(QChar c);
    CharCase charCase() const { return m_charCase; }
    void setCharCase(CharCase c);
    int selStart() const;
    int selLength() const;
    void setSelStart(int pos);
    void setSelLength(int n);
    void setSelection(int start, int length) { QLineEdit::setSelection(start, length); }
    // Replaces the text without firing OnChange.
    void setTextSilently(const QString &t);

    void keyPress(QChar &key) override;
    virtual void change();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    int m_maxLength = 0;
    int m_maxBytes = 0;
    QChar m_passwordChar;
    CharCase m_charCase = CharCase::Normal;
    bool m_silent = false;
};

class Memo : public QPlainTextEdit, public Control {
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString &t);
    QStringList lines() const;
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n) { m_maxLength = n; }
    void keyPress(QChar &key) override;
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    int m_maxLength = 0;
    bool m_silent = false;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public QComboBox, public Control {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr, ComboStyle style = ComboStyle::DropDown);
    ComboStyle style() const { return m_style; }
    void setStyle(ComboStyle s);
    QStringList items() const;
    void setItems(const QStringList &items);
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int i) { setCurrentIndex(i); }
    QString text() const { return currentText(); }
    void setText(const QString &t);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n);
    // A limit in GBK bytes for the typed text, as Edit::setMaxBytes.
    int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int n);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    int selStart() const;
    int selLength() const;
    void keyPress(QChar &key) override;
    void setColor(Color c) override;

    NotifyEvent OnSelect;   // the user picked an item from the list
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    ComboStyle m_style;
    int m_maxLength = 0;
    int m_maxBytes = 0;
    bool m_readOnly = false;
};

class ListBox : public QListWidget, public Control {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);
    QStringList items() const;
    void setItems(const QStringList &items);
    void addItem(const QString &text) { QListWidget::addItem(text); }
    int itemIndex() const { return currentRow(); }
    void setItemIndex(int i) { setCurrentRow(i); }
    int count() const { return QListWidget::count(); }
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// A change of Checked fires OnClick, whether the user or the program made it.
class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr, const QString &caption = {});
    QString caption() const { return text(); }
    void setCaption(const QString &c) { setText(c); }
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

class RadioButton : public QRadioButton, public Control {
    Q_OBJECT
public:
    explicit RadioButton(QWidget *parent = nullptr, const QString &caption = {});
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// A group of radio buttons made from its items; a change of itemIndex fires OnClick.
class RadioGroup : public QGroupBox, public Control {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr, const QString &caption = {});
    void setItems(const QStringList &items);
    QStringList items() const;
    int itemIndex() const;
    void setItemIndex(int i);
    void setColumns(int n);
    QRadioButton *button(int i) const;
private:
    void relayout();
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group;
    int m_columns = 1;
};

class Button : public QPushButton, public Control {
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr, const QString &caption = {});
    QString caption() const { return text(); }
    void setCaption(const QString &c) { setText(c); }
    // Enter in the form clicks the Default button; Esc clicks the Cancel button.
    bool isDefault() const { return m_default; }
    void setDefault(bool on);
    bool isCancel() const { return m_cancel; }
    void setCancel(bool on) { m_cancel = on; }
    // A click with a non-zero modal result sets it on the form (which closes a modal form).
    int modalResult() const { return m_modalResult; }
    void setModalResult(int r) { m_modalResult = r; }
    void setGlyph(const QPixmap &glyph, int numGlyphs = 1);
    // Clicks the button as the user would (OnClick), when enabled.
    void performClick();
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = 0;
};

class SpeedButton : public QToolButton, public Control {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr, const QString &caption = {});
    QString caption() const { return text(); }
    void setCaption(const QString &c) { setText(c); }
    void setFlat(bool on) { setAutoRaise(on); }
    void setGlyph(const QPixmap &glyph, int numGlyphs = 1);
    void setGroupIndex(int g) { m_groupIndex = g; setCheckable(g != 0); }
    int groupIndex() const { return m_groupIndex; }
    bool down() const { return isChecked(); }
    void setDown(bool on);
    void performClick();
private:
    int m_groupIndex = 0;
};

class ToolButton : public SpeedButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr, const QString &caption = {});
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int i) { m_imageIndex = i; }
private:
    int m_imageIndex = -1;
};

// A row of tool buttons (plain widgets, so that their Visible and Enabled are their own).
class ToolBar : public QFrame, public Control {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);
    ToolButton *addButton(const QString &caption, const QString &name = {});
    void addSeparator();
    QList<ToolButton *> buttons() const;
    void setShowCaptions(bool on);
private:
    QHBoxLayout *m_layout;
};

// Menu items created at run time; sub-items make a sub-menu. Owned by their parent item.
class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(const QString &caption = {}, QObject *parent = nullptr);
    QString caption() const;
    void setCaption(const QString &c);
    MenuItem *add(const QString &caption, const QString &name = {});
    void add(MenuItem *item);
    void insert(int index, MenuItem *item);
    void remove(MenuItem *item);   // takes it out without deleting it
    void clear();                  // deletes every sub-item
    int count() const { return int(m_items.size()); }
    MenuItem *item(int i) const { return m_items.value(i); }
    QList<MenuItem *> items() const;
    MenuItem *parentItem() const { return m_parentItem; }
    int menuIndex() const;
    QMenu *subMenu() const { return m_menu; }
    void click();   // as the user choosing it
    NotifyEvent OnClick;   // a leaf item chosen
private:
    void itemDestroyed(QObject *o);
    QList<MenuItem *> m_items;
    QMenu *m_menu = nullptr;
    MenuItem *m_parentItem = nullptr;
};

class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent = nullptr);
    MenuItem *add(const QString &caption, const QString &name = {});
    int count() const { return int(m_items.size()); }
    MenuItem *item(int i) const { return m_items.value(i); }
    QList<MenuItem *> items() const { return m_items; }
private:
    QList<MenuItem *> m_items;
};

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget *parent = nullptr);
    MenuItem *add(const QString &caption, const QString &name = {});
    QList<MenuItem *> items() const { return m_items; }
private:
    QList<MenuItem *> m_items;
};

// Pages with a change guard: OnChanging may refuse a change of page (user or program);
// OnChange follows a change.
class PageControl : public QTabWidget, public Control {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);
    QWidget *addPage(const QString &caption, const QString &name = {});
    int activePageIndex() const { return currentIndex(); }
    // Returns false when OnChanging refused.
    bool setActivePageIndex(int i);
    int pageCount() const { return count(); }
    QWidget *page(int i) const { return QTabWidget::widget(i); }
    AllowEvent OnChanging;
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    bool askChange(int to);
    bool m_guarded = false;
};

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    void setPanelCount(int n, int width = 120);
    void setPanelText(int i, const QString &text);
    QString panelText(int i) const;
    void setSimpleText(const QString &text) { showMessage(text); }
private:
    QList<QLabel *> m_panels;
};

class Image : public QLabel, public Control {
    Q_OBJECT
public:
    explicit Image(QWidget *parent = nullptr);
    void setPicture(const QPixmap &p);
    bool loadFromFile(const QString &file);
    QPixmap picture() const { return m_picture; }
    void setStretch(bool on);
    bool stretch() const { return m_stretch; }
    void setCenter(bool on);
    bool center() const { return m_center; }
    void clear();
protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
private:
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_center = false;
};

// A timer whose OnTimer runs inside the exception hook.
class Timer : public QTimer {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    bool enabled() const { return isActive(); }
    void setEnabled(bool on);
    NotifyEvent OnTimer;
};

// Tree nodes carry a pointer to the window's node record; a node may get its children only
// when it is first expanded (OnExpanding runs before the node opens).
class TreeView : public QTreeWidget, public Control {
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parentNode, const QString &text, void *data = nullptr);
    static void setNodeData(QTreeWidgetItem *node, void *data);
    static void *nodeData(const QTreeWidgetItem *node);
    static int level(const QTreeWidgetItem *node);
    QTreeWidgetItem *selected() const { return currentItem(); }
    void setSelected(QTreeWidgetItem *node) { setCurrentItem(node); }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    void clearNodes();

    std::function<void(QObject *sender, QTreeWidgetItem *node, bool &allow)> OnExpanding;
    std::function<void(QObject *sender, QTreeWidgetItem *node)> OnChangeNode;
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    bool m_readOnly = true;
};

class MonthCalendar : public QCalendarWidget, public Control {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget *parent = nullptr);
    QDate date() const { return selectedDate(); }
    void setDate(const QDate &d) { setSelectedDate(d); }
};

} // namespace ui
