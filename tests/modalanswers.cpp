#include "modalanswers.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <vector>

namespace support {

struct ModalAnswers::Private
{
    QTimer poll;
    Unexpected unexpected;
    std::deque<Answer> pending;
    // The windows whose answers are running, innermost last: an answer that
    // opens a question on top runs the question's answer before it returns.
    std::vector<QPointer<QWidget>> answering;
    int used = 0;
    // An answer taken and not yet started.
    bool scheduled = false;

    void look();
    void run(const QPointer<QWidget> &target, const Answer &answer);
};

void ModalAnswers::Private::look()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || scheduled || !modal->isVisible())
        return;
    if (std::find(answering.begin(), answering.end(), modal) != answering.end())
        return;
    if (pending.empty()) {
        unexpected(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        return;
    }
    const Answer answer = std::move(pending.front());
    pending.pop_front();
    ++used;
    scheduled = true;
    // Acting from a fresh event keeps the poll free to answer whatever the
    // action itself opens (a question on top of a dialog).
    const QPointer<QWidget> target(modal);
    QTimer::singleShot(0, &poll, [this, target, answer] { run(target, answer); });
}

void ModalAnswers::Private::run(const QPointer<QWidget> &target, const Answer &answer)
{
    scheduled = false;
    if (!target)
        return;
    answering.push_back(target);
    answer(target);
    answering.pop_back();
}

ModalAnswers::ModalAnswers(Unexpected unexpected)
    : d(new Private)
{
    d->unexpected = unexpected ? std::move(unexpected) : [](QWidget *modal) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected modal window \"%1\": %2")
                                        .arg(modal->windowTitle(), modal->metaObject()->className())),
                     __FILE__, __LINE__);
    };
    // How often it looks decides only how soon an answer comes, never which.
    d->poll.setInterval(10);
    QObject::connect(&d->poll, &QTimer::timeout, [this] { d->look(); });
    d->poll.start();
}

ModalAnswers::~ModalAnswers()
{
    delete d;
}

void ModalAnswers::add(Answer answer)
{
    d->pending.push_back(std::move(answer));
}

int ModalAnswers::used() const
{
    return d->used;
}

bool ModalAnswers::allUsed() const
{
    return d->pending.empty() && !d->scheduled && d->answering.empty();
}

} // namespace support
