#ifndef MODALANSWERS_H
#define MODALANSWERS_H

#include <functional>

class QWidget;

namespace support {

// Answers modal windows (a file dialog, a message box) as a person would,
// from inside their own event loops. Answers are used in order, each on the
// active modal window that no answer is still acting on.
//
// Whether a window is waiting for an answer does not depend on timing: an
// answer runs to its end before the poll looks at its window again, and
// everything that closing the window takes (a question on top, the hiding
// that follows it) happens inside that run. So a window whose answer is
// still running is never taken for unexpected while it closes, and a window
// still shown after its answer has returned stays open on purpose and needs
// another answer. A modal window with no answer left is unexpected: it is
// reported and then closed, so that nothing hangs.
class ModalAnswers
{
public:
    using Answer = std::function<void(QWidget *)>;
    using Unexpected = std::function<void(QWidget *)>;

    // unexpected reports a modal window that no answer was left for; by
    // default it fails the running test.
    explicit ModalAnswers(Unexpected unexpected = Unexpected());
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers &) = delete;
    ModalAnswers &operator=(const ModalAnswers &) = delete;

    void add(Answer answer);
    // How many answers have been used so far.
    int used() const;
    // True when every answer added has been used and none is still running.
    bool allUsed() const;

private:
    struct Private;
    Private *d;
};

} // namespace support

#endif // MODALANSWERS_H
