// The main window as it stands after construction: frame, form, focus,
// meta-object, button wiring, ownership and what start-up writes.

#include "widget.h"
#include "windowsupport.h"
#include "ui_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers the answer type as a metatype so that a QTest data column can carry it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(support::ModalAnswers::Answer)

namespace {

// The path is relative, so it resolves inside each test's temporary working directory. It is also
// the text the table field shows after construction (see the "lineEdit" row and
// debugLinesAtStart).
const QString kDefaultTable = QStringLiteral("单字全码表/bm.txt");

// The ten children in the order the form creates them.
const QStringList kChildNames = {"label",   "lineEdit2", "button2", "label_2", "lineEdit3",
                                 "button4", "button3",   "button",  "lineEdit", "label_3"};

// Searches only the window's direct children, so an object with the same name nested deeper, such
// as inside an open dialog, is never returned; null when absent.
QWidget *child(QWidget &w, const QString &name)
{
    return w.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

// What the person reads on a widget: a caption, or a field's contents.
QString shownText(QObject *o)
{
    // Labels and buttons are tried before line edits. Any other type yields the marker text, which
    // no data row expects, so an unexpected widget type fails the comparison.
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(o))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(o))
        return edit->text();
    return QStringLiteral("<no text>");
}

// Where debugLinesAtStart puts the default table before the window is built: a regular file,
// nothing at all, or a folder under the same path.
enum class Table { File, Missing, Folder };

} // namespace
// Needed so that Table can be used as a QTest data column type.
Q_DECLARE_METATYPE(Table)

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formSetUpAlone_data();
    void formSetUpAlone();
    void frameAndSize();
    void children_data();
    void children();
    void rowCaptionsEndInAsciiColons();
    void focusChain();
    void focusWhenShown();
    void metaObject();
    void metaCast();
    void destroyingTheWindowDestroysTheForm();
    void eachClickRunsItsSlotOnce_data();
    void eachClickRunsItsSlotOnce();
    void debugLinesAtStart_data();
    void debugLinesAtStart();

private:
    // Every window is built in an empty working directory of its own, so no
    // stray default table gets loaded.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<support::WorkingDirectory> m_cwd;
    // Alive through every test: a box nobody expects fails the test and is
    // closed instead of blocking it.
    std::unique_ptr<support::ModalAnswers> m_answers;
};

// Runs once before any test, applying the same application setup the program's start-up uses.
void TestWindow::initTestCase()
{
    support::setUpLikeMain();
}

void TestWindow::init()
{
    // A fresh temporary directory for each test; the test stops at once if it could not be
    // created.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Entered before any Widget is built, so the relative default table path finds nothing unless
    // the test itself writes it there.
    m_cwd.reset(new support::WorkingDirectory(m_dir->path()));
    m_answers.reset(new support::ModalAnswers);
}

void TestWindow::cleanup()
{
    // Released in the reverse of init's order, so the working-directory guard goes before the
    // temporary directory it refers to.
    m_answers.reset();
    m_cwd.reset();
    m_dir.reset();
}

// The form on a window of its own, before the window's constructor would
// give it its title, frame, size limits and table path.
void TestWindow::formSetUpAlone_data()
{
    QTest::addColumn<QString>("nameBefore");
    QTest::addColumn<QString>("nameAfter");
    // setupUi names an unnamed window "Widget" but keeps a name already set. The title and size
    // come from the form either way.
    QTest::newRow("unnamed window") << QString() << QStringLiteral("Widget");
    QTest::newRow("named window keeps its name") << QStringLiteral("mine") << QStringLiteral("mine");
}

void TestWindow::formSetUpAlone()
{
    QFETCH(QString, nameBefore);
    QFETCH(QString, nameAfter);
    QWidget window;
    window.setObjectName(nameBefore);
    Ui::Widget form;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), nameAfter);
    QCOMPARE(window.windowTitle(), QStringLiteral("Widget"));
    QCOMPARE(window.size(), QSize(446, 211));
    QVERIFY(window.isEnabled());
    // The form creates exactly ten direct children; kChildNames lists the same ten.
    QCOMPARE(window.children().size(), 10);
    for (QLineEdit *field : {form.lineEdit, form.lineEdit2, form.lineEdit3}) {
        QCOMPARE(field->parentWidget(), &window);
        QCOMPARE(field->text(), QString());
    }
}

void TestWindow::frameAndSize()
{
    Widget w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Velkaro编码器"));
    const Qt::WindowFlags expected = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint;
    // Compared as hex strings, so a mismatch prints both flag sets as readable numbers.
    QCOMPARE(QString::number(int(w.windowFlags()), 16), QString::number(int(expected), 16));
    QCOMPARE(w.objectName(), QStringLiteral("Widget"));
    QVERIFY(w.isWindow());
    QVERIFY(!w.parentWidget());
    QVERIFY(w.isEnabled());
    QCOMPARE(w.size(), QSize(446, 211));
    // Minimum and maximum both equal the size, which fixes the window at 446 by 211.
    QCOMPARE(w.minimumSize(), QSize(446, 211));
    QCOMPARE(w.maximumSize(), QSize(446, 211));
    // Shown only by start-up, after construction.
    QVERIFY(!w.isVisible());
}

void TestWindow::children_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Rows follow creation order; index is the position in children(), which lists children in the
    // order they were added.
    QTest::newRow("label") << 0 << "QLabel" << "label" << QRect(30, 70, 31, 16) << "词组:";
    QTest::newRow("lineEdit2") << 1 << "QLineEdit" << "lineEdit2" << QRect(80, 70, 251, 21) << "";
    QTest::newRow("button2") << 2 << "QPushButton" << "button2" << QRect(340, 70, 75, 23) << "浏览";
    QTest::newRow("label_2") << 3 << "QLabel" << "label_2" << QRect(30, 110, 31, 16) << "结果:";
    QTest::newRow("lineEdit3") << 4 << "QLineEdit" << "lineEdit3" << QRect(80, 110, 251, 21) << "";
    QTest::newRow("button4") << 5 << "QPushButton" << "button4" << QRect(180, 160, 75, 23) << "编码";
    QTest::newRow("button3") << 6 << "QPushButton" << "button3" << QRect(340, 110, 75, 23) << "浏览";
    QTest::newRow("button") << 7 << "QPushButton" << "button" << QRect(340, 30, 75, 23) << "浏览";
    // The table field is the only field that starts filled, holding the default table path.
    QTest::newRow("lineEdit") << 8 << "QLineEdit" << "lineEdit" << QRect(80, 30, 251, 21)
                              << kDefaultTable;
    QTest::newRow("label_3") << 9 << "QLabel" << "label_3" << QRect(10, 30, 71, 21) << "单字全码表:";
}

void TestWindow::children()
{
    QFETCH(int, index);
    QFETCH(QString, className);
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    Widget w;
    const QObjectList kids = w.children();
    // Ten also rules out any non-widget QObject children beyond the ten widgets.
    QCOMPARE(kids.size(), 10);
    QObject *o = kids.at(index);
    QCOMPARE(QString::fromLatin1(o->metaObject()->className()), className);
    QCOMPARE(o->objectName(), name);
    auto *widget = qobject_cast<QWidget *>(o);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(&w));
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(shownText(o), text);
    QVERIFY(widget->isEnabled());
    QVERIFY(!widget->isHidden());
    if (auto *edit = qobject_cast<QLineEdit *>(o)) {
        // Plain editable fields: the user may type or paste a path.
        QVERIFY(!edit->isReadOnly());
        // No placeholder text, so an empty field really looks empty.
        QVERIFY(edit->placeholderText().isEmpty());
    }
}

void TestWindow::rowCaptionsEndInAsciiColons()
{
    Widget w;
    for (const char *name : {"label", "label_2", "label_3"}) {
        auto *label = qobject_cast<QLabel *>(child(w, name));
        QVERIFY2(label, name);
        const QString text = label->text();
        // 0x3A is the ASCII colon. Each caption must end in it, contain it exactly once and
        // contain no full-width colon.
        QVERIFY2(text.endsWith(QChar(0x3A)), qPrintable(text));
        QVERIFY2(!text.contains(QChar(0xFF1A)), qPrintable(text));
        QCOMPARE(text.count(QChar(0x3A)), 1);
    }
}

void TestWindow::focusChain()
{
    Widget w;
    // The list ends at lineEdit2 again, proving the chain wraps back to its start; the three
    // labels never appear because they do not take tab focus.
    const QStringList expected = {"lineEdit2", "button2", "lineEdit3", "button4",
                                  "button3",   "button",  "lineEdit",  "lineEdit2"};
    QWidget *start = child(w, "lineEdit2");
    QVERIFY(start);
    QStringList seen = {start->objectName()};
    QWidget *at = start;
    // The chain holds every widget; Tab stops only at those taking tab focus.
    for (int step = 0; step < 20 && seen.size() < expected.size(); ++step) {
        at = at->nextInFocusChain();
        QVERIFY(at);
        if (at != &w && (at->focusPolicy() & Qt::TabFocus))
            seen << at->objectName();
    }
    QCOMPARE(seen, expected);
}

void TestWindow::focusWhenShown()
{
    Widget w;
    w.show();
    // Activation is forced and awaited before focus is checked; initial focus goes to the first
    // tab stop, lineEdit2.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w, support::kWindowWait));
    QCOMPARE(QApplication::focusWidget(), child(w, "lineEdit2"));

    // Typing right after opening goes into the phrase field.
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QCOMPARE(qobject_cast<QLineEdit *>(child(w, "lineEdit2"))->text(), QStringLiteral("abc"));

    const QStringList forward = {"button2", "lineEdit3", "button4", "button3",
                                 "button",  "lineEdit",  "lineEdit2"};
    // Tab walks the order that focusChain checked and wraps back to lineEdit2; Shift+Tab then
    // walks it in reverse.
    for (const QString &name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    const QStringList backward = {"lineEdit", "button", "button3", "button4",
                                  "lineEdit3", "button2", "lineEdit2"};
    for (const QString &name : backward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Showing the window and using the keyboard leave the fixed size unchanged.
    QCOMPARE(w.size(), QSize(446, 211));
}

void TestWindow::metaObject()
{
    Widget w;
    const QMetaObject *mo = w.metaObject();
    QCOMPARE(mo, &Widget::staticMetaObject);
    QCOMPARE(mo->className(), "Widget");
    QCOMPARE(mo->superClass(), &QWidget::staticMetaObject);

    // Widget's own methods start right after those inherited from QWidget, and there are exactly
    // four of them.
    QCOMPARE(mo->methodOffset(), QWidget::staticMetaObject.methodCount());
    QCOMPARE(mo->methodCount() - mo->methodOffset(), 4);
    const QList<QByteArray> slotNames = {"MaBiao", "LoadWords", "ResultSlot", "CalcCodes"};
    // Each own method, in declaration order, must be a private void slot with no parameters.
    // Looking up its signature, as a slot and as any method, must give the same index.
    for (int i = 0; i < slotNames.size(); ++i) {
        const QMetaMethod m = mo->method(mo->methodOffset() + i);
        QCOMPARE(m.name(), slotNames.at(i));
        QCOMPARE(m.methodSignature(), slotNames.at(i) + "()");
        QCOMPARE(int(m.methodType()), int(QMetaMethod::Slot));
        QCOMPARE(int(m.access()), int(QMetaMethod::Private));
        QCOMPARE(m.parameterCount(), 0);
        QCOMPARE(m.returnType(), int(QMetaType::Void));
        const QByteArray signature = slotNames.at(i) + "()";
        QCOMPARE(mo->indexOfSlot(signature.constData()), mo->methodOffset() + i);
        QCOMPARE(mo->indexOfMethod(signature.constData()), mo->methodOffset() + i);
    }
    // No method of that name exists, neither as a slot nor as any other kind of method.
    QCOMPARE(mo->indexOfMethod("LoadCodes()"), -1);
    QCOMPARE(mo->indexOfSlot("LoadCodes()"), -1);

    // Each count equal to its offset means Widget declares no properties, enums or class info of
    // its own.
    QCOMPARE(mo->propertyCount(), mo->propertyOffset());
    QCOMPARE(mo->enumeratorCount(), mo->enumeratorOffset());
    QCOMPARE(mo->classInfoCount(), mo->classInfoOffset());
    QCOMPARE(mo->constructorCount(), 0);
}

void TestWindow::metaCast()
{
    Widget w;
    // qt_metacast returns the object for its own class name and its base class name, and null for
    // null or an unrelated class.
    QCOMPARE(w.qt_metacast("Widget"), static_cast<void *>(&w));
    QCOMPARE(w.qt_metacast("QWidget"), static_cast<void *>(static_cast<QWidget *>(&w)));
    QCOMPARE(w.qt_metacast(nullptr), static_cast<void *>(nullptr));
    QCOMPARE(w.qt_metacast("QLabel"), static_cast<void *>(nullptr));
    QCOMPARE(qobject_cast<Widget *>(static_cast<QObject *>(&w)), &w);
}

void TestWindow::destroyingTheWindowDestroysTheForm()
{
    // Allocated on the heap so it can be deleted explicitly; each QPointer becomes null when its
    // widget is destroyed, which shows that the window owned all ten children.
    auto *w = new Widget;
    QList<QPointer<QWidget>> kids;
    for (const QString &name : kChildNames) {
        QWidget *c = child(*w, name);
        QVERIFY2(c, qPrintable(name));
        kids << QPointer<QWidget>(c);
    }
    delete w;
    for (int i = 0; i < kids.size(); ++i)
        QVERIFY2(kids.at(i).isNull(), qPrintable(kChildNames.at(i)));
}

void TestWindow::eachClickRunsItsSlotOnce_data()
{
    // Columns: the button to click, the answer for the one modal window it opens, the field to
    // check, that field's text before and after the click, and a pattern for the single debug line
    // (empty means none).
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<support::ModalAnswers::Answer>("answer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("debugPattern");

    // A cancelled chooser empties its own field; the phrase row's proposes
    // the result name anyway.
    QTest::newRow("table browse") << "button" << support::fileDialog(QString()) << "lineEdit"
                                  << kDefaultTable << "" << "";
    QTest::newRow("phrase browse") << "button2" << support::fileDialog(QString()) << "lineEdit3"
                                   << "elsewhere.txt" << "result.txt" << "";
    // The result row's dialog is expected in save mode.
    QTest::newRow("result browse") << "button3" << support::fileDialog(QString(), true)
                                   << "lineEdit3" << "elsewhere.txt" << "" << "";
    // The result path is still empty, so the result file cannot open.
    QTest::newRow("encode") << "button4" << support::openFailedBox() << "lineEdit3" << ""
                            << "" << "^calc codes takes\\(s\\): -?\\d+$";
}

void TestWindow::eachClickRunsItsSlotOnce()
{
    QFETCH(QString, buttonName);
    QFETCH(support::ModalAnswers::Answer, answer);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, debugPattern);

    Widget w;
    w.show();
    // Being exposed is enough for mouse clicks; the window need not be active.
    QVERIFY(QTest::qWaitForWindowExposed(&w, support::kWindowWait));
    auto *button = qobject_cast<QPushButton *>(child(w, buttonName));
    auto *edit = qobject_cast<QLineEdit *>(child(w, field));
    QVERIFY(button);
    QVERIFY(edit);

    support::ModalAnswers &answers = *m_answers;
    // Two clicks on the same window show that a click leaves the window ready to behave the same
    // way again. The field is reset and a new log started each time, so only that click's lines
    // count.
    for (int click = 1; click <= 2; ++click) {
        edit->setText(before);
        support::MessageLog log;
        // Queued before the click, because the modal window opens during mouseClick.
        answers.add(answer);
        QTest::mouseClick(button, Qt::LeftButton);
        // Exactly one modal window per click: a second one would have found
        // no answer left and failed the test.
        QCOMPARE(answers.used(), click);
        // No queued answer is left over once the click returns.
        QVERIFY(answers.allUsed());
        QCOMPARE(edit->text(), after);
        const QStringList lines = log.debugLines();
        if (debugPattern.isEmpty()) {
            // An empty pattern means the click must log no debug line at all.
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(QRegularExpression(debugPattern).match(lines.at(0)).hasMatch(),
                     qPrintable(lines.at(0)));
        }
    }
}

void TestWindow::debugLinesAtStart_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("patterns");

    // The seconds figure may be negative, as in the other timing patterns.
    const QString timing = QStringLiteral("^load codes takes\\(s\\): -?\\d+$");
    // A table with two tab-separated rows and an empty table both give the timing line followed by
    // an empty line. A missing table, or a folder at that path, gives only the empty line.
    QTest::newRow("table present") << Table::File << QByteArray("我\two\n们\tmen\n")
                                   << QStringList({timing, "^$"});
    QTest::newRow("table empty") << Table::File << QByteArray() << QStringList({timing, "^$"});
    QTest::newRow("table missing") << Table::Missing << QByteArray() << QStringList({"^$"});
    QTest::newRow("table is a folder") << Table::Folder << QByteArray() << QStringList({"^$"});
}

void TestWindow::debugLinesAtStart()
{
    QFETCH(Table, table);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, patterns);

    // For Missing nothing is created, so the path does not exist at construction.
    if (table == Table::File)
        support::writeFile(kDefaultTable, contents);
    else if (table == Table::Folder)
        QVERIFY(QDir().mkpath(kDefaultTable));

    // A failed load at start must stay silent: no answers, so any box fails.
    support::ModalAnswers &answers = *m_answers;
    // Started before the Widget is built, so lines logged by its constructor are captured.
    support::MessageLog log;
    Widget w;
    const QStringList lines = log.debugLines();

    // The counts are compared first, so an extra or a missing line fails even when the lines
    // present match.
    QCOMPARE(lines.size(), patterns.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(patterns.at(i)).match(lines.at(i)).hasMatch(),
                 qPrintable(QStringLiteral("line %1: \"%2\"").arg(i).arg(lines.at(i))));

    // The window is shown only after the lines are checked. The table field keeps the default path
    // even when the load failed, and no answer may have been used.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, support::kWindowWait));
    QVERIFY(w.isVisible());
    QCOMPARE(qobject_cast<QLineEdit *>(child(w, "lineEdit"))->text(), kDefaultTable);
    QCOMPARE(answers.used(), 0);
    QVERIFY(answers.allUsed());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
