#ifndef WIDGET_H
#define WIDGET_H

#include "codetable.h"
#include "phrasefile.h"

#include <QByteArray>
#include <QWidget>

namespace Ui {
class Widget;
}

// The one window: three file rows and the "编码" button. Its slots take the
// paths from the form and leave the work to the engine.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

private slots:
    void MaBiao();
    void LoadWords();
    void ResultSlot();
    void CalcCodes();

private:
    bool LoadCodes();

    Ui::Widget *ui;
    QByteArray m_result;  // the result lines, UTF-8
    CodeTable m_codes;
    PhraseList m_words;
};

#endif // WIDGET_H
