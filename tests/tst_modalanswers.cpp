// The answering of modal windows that every window test relies on: an
// answered window is never taken for unexpected while it closes, whatever
// the poll sees meanwhile; one left open takes the next answer; one with no
// answer left is reported and closed. Each case lets the poll run while the
// window is up, so none depends on how fast the machine is.

#include "modalanswers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace {

// Runs the event loop for a while: long enough that the poll, due sooner,
// runs before it ends, since due timers fire in the order of their times.
void letThePollRun()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

// A modal dialog; a dialog no answer reached is closed after a long while,
// so that a fault fails the test rather than hanging it.
int runModal(QDialog &dialog)
{
    QPointer<QDialog> guarded(&dialog);
    QTimer::singleShot(5 * 60 * 1000, &dialog, [guarded] {
        QTest::qFail("the dialog was never closed", __FILE__, __LINE__);
        if (guarded)
            guarded->done(-1);
    });
    return dialog.exec();
}

} // namespace

class TestModalAnswers : public QObject
{
    Q_OBJECT

private slots:
    void answeredWindowIsNotUnexpectedWhileItCloses();
    void windowLeftOpenTakesTheNextAnswer();
    void windowWithoutAnswerIsReportedAndClosed_data();
    void windowWithoutAnswerIsReportedAndClosed();
};

// As a save dialog asks before it replaces a file: the answer opens a
// question, the question is answered, and the dialog closes only after the
// poll has looked at it again, still shown and with nothing pending.
void TestModalAnswers::answeredWindowIsNotUnexpectedWhileItCloses()
{
    QStringList unexpected;
    support::ModalAnswers answers([&](QWidget *w) { unexpected << w->windowTitle(); });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("save"));
    int replied = -1;
    answers.add([&](QWidget *w) {
        auto *d = qobject_cast<QDialog *>(w);
        QVERIFY(d);
        replied = QMessageBox::question(d, QStringLiteral("replace?"), QStringLiteral("replace it?"));
        letThePollRun();
        d->accept();
    });
    answers.add([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        box->button(QMessageBox::Yes)->click();
    });

    QCOMPARE(runModal(dialog), int(QDialog::Accepted));
    QCOMPARE(replied, int(QMessageBox::Yes));
    QCOMPARE(unexpected, QStringList());
    QCOMPARE(answers.used(), 2);
    QVERIFY(answers.allUsed());
}

// As a save dialog stays open when the replace question is refused.
void TestModalAnswers::windowLeftOpenTakesTheNextAnswer()
{
    QStringList unexpected;
    support::ModalAnswers answers([&](QWidget *w) { unexpected << w->windowTitle(); });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("save"));
    QList<QWidget *> seen;
    answers.add([&](QWidget *w) {
        seen << w;
        letThePollRun();
    });
    answers.add([&](QWidget *w) {
        seen << w;
        qobject_cast<QDialog *>(w)->reject();
    });

    QCOMPARE(runModal(dialog), int(QDialog::Rejected));
    QCOMPARE(seen, (QList<QWidget *>{&dialog, &dialog}));
    QCOMPARE(unexpected, QStringList());
    QVERIFY(answers.allUsed());
}

void TestModalAnswers::windowWithoutAnswerIsReportedAndClosed_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("alone") << false;
    QTest::newRow("on top of a window whose answer runs") << true;
}

void TestModalAnswers::windowWithoutAnswerIsReportedAndClosed()
{
    QFETCH(bool, onTop);

    QStringList unexpected;
    support::ModalAnswers answers([&](QWidget *w) { unexpected << w->windowTitle(); });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("first"));
    int extraResult = -1;
    if (onTop) {
        answers.add([&](QWidget *w) {
            extraResult = QMessageBox::information(w, QStringLiteral("extra"), QStringLiteral("nobody expects this"));
            qobject_cast<QDialog *>(w)->accept();
        });
    }

    const int result = runModal(dialog);
    QCOMPARE(unexpected, QStringList{onTop ? QStringLiteral("extra") : QStringLiteral("first")});
    QCOMPARE(result, int(onTop ? QDialog::Accepted : QDialog::Rejected));
    // The box came back, closed, before its dialog's answer went on.
    QCOMPARE(extraResult != -1, onTop);
    QVERIFY(answers.allUsed());
}

QTEST_MAIN(TestModalAnswers)
#include "tst_modalanswers.moc"
