#ifndef WIDGET_H
#define WIDGET_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

namespace Ui {
class Widget;
}

// A character's UTF-8 bytes to its full code.
using CodeTable = QHash<QByteArray, QByteArray>;

// Adds the entries of a code table file's bytes to table: CRs dropped, LF
// lines, a line an entry only when it holds exactly one TAB; later lines win.
void parseCodeTable(QByteArray bytes, CodeTable &table);

// Reads a code table file into table; false when the file does not open.
bool readCodeTableFile(const QString &path, CodeTable &table);

// The phrases of a phrase file, one entry a line.
using PhraseList = QList<QByteArray>;

// Reads a phrase file's lines as UTF-8 into phrases; false when the file does
// not open. A file of zero bytes leaves phrases as they were.
bool readPhraseFile(const QString &path, PhraseList &phrases);

// Appends "phrase TAB code LF" for every non-empty phrase.
void appendResultLines(const PhraseList &phrases, const CodeTable &table, QString &result);

enum class WriteStatus { Written, OpenFailed, WriteFailed };

// Empties or creates the file at path and writes text to it as UTF-8.
WriteStatus writeResultFile(const QString &path, const QString &text);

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
    QString m_result;
    CodeTable m_codes;
    PhraseList m_words;
};

#endif // WIDGET_H
