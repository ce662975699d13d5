#include "widget.h"
#include "ui_widget.h"

#include "coding.h"
#include "wholefile.h"

#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QTime>

namespace {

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

// Tells how the press of "编码" ended.
void reportWrite(QWidget *parent, WriteStatus status)
{
    switch (status) {
    case WriteStatus::OpenFailed:
        warnOpenFailed(parent);
        break;
    case WriteStatus::WriteFailed:
        QMessageBox::warning(parent, QStringLiteral("写入文件"), QStringLiteral("写入文件失败！"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case WriteStatus::Written:
        QMessageBox::information(parent, QStringLiteral("提示"), QStringLiteral("编码完成！"),
                                 QMessageBox::Yes, QMessageBox::NoButton);
        break;
    }
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Velkaro编码器"));
    setWindowFlags(Qt::WindowCloseButtonHint);
    setFixedSize(446, 211);
    m_result = QByteArray();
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

void Widget::CalcCodes()
{
    const QTime start = QTime::currentTime();
    // Every press starts afresh: lines of a computation whose file could not
    // be written must not turn up in the next file.
    m_result.clear();
    const bool fits = appendResultLines(m_words, m_codes, m_result);
    qDebug() << "calc codes takes(s):" << start.msecsTo(QTime::currentTime());

    // Lines too many to hold cannot be written: the file is left alone
    // rather than emptied and given a part of them.
    const WriteStatus status = fits ? writeResultFile(ui->lineEdit3->text(), m_result) : WriteStatus::WriteFailed;
    m_result.clear();
    reportWrite(this, status);
}

void Widget::MaBiao()
{
    ui->lineEdit->setText(chooseFile(this, QFileDialog::AcceptOpen));
    if (!ui->lineEdit->text().isEmpty() && !LoadCodes())
        warnOpenFailed(this);
}

void Widget::ResultSlot()
{
    ui->lineEdit3->setText(chooseFile(this, QFileDialog::AcceptSave));
}
