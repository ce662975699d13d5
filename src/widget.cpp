#include "widget.h"
#include "ui_widget.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextStream>
#include <QTime>

namespace {

const QByteArray kCR("\r");

QString chooseFile(QWidget *parent, QFileDialog::AcceptMode mode)
{
    const QString caption = QStringLiteral("open file");
    const QString dir = QStringLiteral("/");
    const QString filter = QStringLiteral("textfile(*.txt);;C file(*.cpp);;All file(*.*)");
    const QString path = mode == QFileDialog::AcceptSave
            ? QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::Options())
            : QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, QFileDialog::Options());
    return QString::fromUtf8(path.toUtf8());
}

void warnOpenFailed(QWidget *parent)
{
    QMessageBox::warning(parent, QStringLiteral("打开文件"), QStringLiteral("打开文件失败！"),
                         QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace

void parseCodeTable(QByteArray bytes, CodeTable &table)
{
    bytes.replace(kCR, QByteArray());
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2)
            table.insert(fields.at(0), fields.at(1));
    }
}

bool readCodeTableFile(const QString &path, CodeTable &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    parseCodeTable(bytes, table);
    return true;
}

bool readPhraseFile(const QString &path, PhraseList &phrases)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The stream decodes UTF-8 unless the file starts with a byte-order mark,
    // and in text mode it drops every CR from the decoded text.
    QTextStream in(&file);
    while (!in.atEnd()) {
        QByteArray bytes = in.readAll().toLocal8Bit();
        bytes.replace(kCR, QByteArray());
        phrases = bytes.split('\n');
    }
    file.close();
    return true;
}

namespace {

// One character is one code point: a surrogate pair counts once and is looked
// up by its own four UTF-8 bytes.
int characterSize(const QString &text, int i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

void appendResultLine(const QByteArray &entry, const CodeTable &table, QString &result)
{
    const QString phrase = QString::fromUtf8(entry);
    if (phrase.isEmpty())
        return;
    QByteArray buffer;
    int length = 0;
    bool walking = true;
    for (int i = 0; i < phrase.size();) {
        const int n = characterSize(phrase, i);
        if (walking) {
            const auto it = table.find(phrase.mid(i, n).toLocal8Bit());
            if (it == table.end())
                walking = false;
            else
                buffer.append(it->left(2));
        }
        ++length;
        i += n;
    }
    result.append(phrase);
    result.append(QLatin1Char('\t'));
    if (length > 5) {
        result.append(QString::fromUtf8(buffer.mid(0, 10)));
        result.append(QString::fromUtf8(buffer.right(2)));
    } else {
        result.append(QString::fromUtf8(buffer));
    }
    result.append(QLatin1Char('\n'));
}

} // namespace

void appendResultLines(const PhraseList &phrases, const CodeTable &table, QString &result)
{
    for (const QByteArray &entry : phrases)
        appendResultLine(entry, table, result);
}

WriteStatus writeResultFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return WriteStatus::OpenFailed;
    QTextStream out(&file);
    out << text;
    out.flush();
    bool ok = out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    return ok ? WriteStatus::Written : WriteStatus::WriteFailed;
}

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Velkaro编码器"));
    setWindowFlags(Qt::WindowCloseButtonHint);
    setFixedSize(446, 211);
    m_result = QString();
    ui->lineEdit->setText(QStringLiteral("单字全码表/bm.txt"));
    // A missing default table is not worth a message at start-up.
    LoadCodes();
    connect(ui->button, SIGNAL(clicked()), this, SLOT(MaBiao()));
    connect(ui->button2, SIGNAL(clicked()), this, SLOT(LoadWords()));
    connect(ui->button3, SIGNAL(clicked()), this, SLOT(ResultSlot()));
    connect(ui->button4, SIGNAL(clicked()), this, SLOT(CalcCodes()));
    qDebug() << "";
}

Widget::~Widget()
{
    delete ui;
}

// Reads the table named in the table field into a fresh table, which replaces
// the loaded one only when the file opened.
bool Widget::LoadCodes()
{
    const QTime start = QTime::currentTime();
    CodeTable table;
    if (!readCodeTableFile(ui->lineEdit->text(), table))
        return false;
    m_codes = std::move(table);
    qDebug() << "load codes takes(s):" << start.msecsTo(QTime::currentTime());
    return true;
}

void Widget::MaBiao()
{
    ui->lineEdit->setText(chooseFile(this, QFileDialog::AcceptOpen));
    if (!ui->lineEdit->text().isEmpty() && !LoadCodes())
        warnOpenFailed(this);
}

void Widget::LoadWords()
{
    const QTime start = QTime::currentTime();
    ui->lineEdit2->setText(chooseFile(this, QFileDialog::AcceptOpen));
    ui->lineEdit3->setText(QStringLiteral("result.txt"));
    if (ui->lineEdit2->text().isEmpty())
        return;
    if (!readPhraseFile(ui->lineEdit2->text(), m_words)) {
        warnOpenFailed(this);
        return;
    }
    qDebug() << "load words takes(s):" << start.msecsTo(QTime::currentTime());
}

void Widget::ResultSlot()
{
    ui->lineEdit3->setText(chooseFile(this, QFileDialog::AcceptSave));
}

void Widget::CalcCodes()
{
    const QTime start = QTime::currentTime();
    // Every press starts afresh: lines of a computation whose file could not
    // be written must not turn up in the next file.
    m_result.clear();
    appendResultLines(m_words, m_codes, m_result);
    qDebug() << "calc codes takes(s):" << start.msecsTo(QTime::currentTime());

    const WriteStatus status = writeResultFile(ui->lineEdit3->text(), m_result);
    m_result.clear();
    switch (status) {
    case WriteStatus::OpenFailed:
        warnOpenFailed(this);
        break;
    case WriteStatus::WriteFailed:
        QMessageBox::warning(this, QStringLiteral("写入文件"), QStringLiteral("写入文件失败！"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case WriteStatus::Written:
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("编码完成！"),
                                 QMessageBox::Yes, QMessageBox::NoButton);
        break;
    }
}
