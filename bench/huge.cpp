// Huge and hostile input through the phrase coder's stages, run by hand:
//
//   bench-phrase-coder-huge --case CASE [--runs K] [--keep]
//
//   lines20m        a list of 20 million phrases, the usual 70,000-line table
//   oneline         one phrase line of 100 MiB without LF, the usual table
//   oneline-lf      the same line with one LF at its end
//   table1m         a table of a million lines (the usual characters, many
//                   repeats, characters from every supplementary plane) with
//                   the usual 500,000-phrase list
//   binary-phrases  50 MiB of random bytes as the phrase file, the usual table
//   binary-table    the same bytes as the table, the usual phrase list
//   window-binary   binary-phrases through the window's buttons, its dialogs
//                   answered, then through the functions to compare results
//
// and what the window must refuse, through its buttons, with the box each
// press must end with and what must stay as it was:
//
//   result-too-large   127 million phrases of the usual shape, a file that
//                      loads but a result past what a byte array holds: the
//                      code button must fail and leave the result file alone,
//                      and appendResultLines alone must leave its result as
//                      it was
//   binary-800m        the usual list coded, then 800 MiB of 0xFF bytes in
//                      lines of 200 as the phrase file, whose UTF-8 would not
//                      fit: refused, and the list coded again the same
//   over-2g            the usual list coded, then a sparse file of 2 GiB and
//                      4 KiB as the phrase file and as the table: both
//                      refused, and the list coded again the same
//
// after which the refused file goes through the functions alone as well.
//
// One case a process, so that the figures belong to it alone. Every stage of
// a run is timed and its peak memory taken above what the process held before
// it (Linux: the peak is reset through /proc/self/clear_refs). The result is
// then checked: its line count, every line against a plain model of the rule
// where the phrases are the generator's, and, for lists of many lines, the
// checksum against the same list coded in pieces of up to about a million
// lines.

#include "modalanswers.h"
#include "shared.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>
#include <functional>

namespace {

using namespace bench;

// ----- memory --------------------------------------------------------------

// VmRSS and VmHWM of /proc/self/status in MB, or -1 where there is none.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double rssMb() { return statusMb("VmRSS"); }

// Where the kernel cannot reset the peak, the process's lifetime peak stands
// in, which only says something for a stage that raises it.
bool g_peakResets = false;

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    g_peakResets = f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double stagePeakMb()
{
    const double hwm = statusMb("VmHWM");
    return hwm >= 0 ? hwm : peakMb();
}

struct Stage {
    double ms = 0;
    double before = 0, peak = 0, after = 0; // MB
    double growth() const { return peak - before; }
    double kept() const { return after - before; }
};

Stage runStage(const std::function<void()> &body)
{
    Stage s;
    s.before = rssMb();
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    body();
    s.ms = timer.nsecsElapsed() / 1e6;
    s.peak = stagePeakMb();
    s.after = rssMb();
    return s;
}

// ----- input ---------------------------------------------------------------

// Bytes of no format at all, the same on every machine.
void writeRandomBytes(const QString &path, qint64 size, std::uint32_t seed)
{
    Random rnd(seed);
    ChunkWriter out(path);
    for (qint64 i = 0; i < size; i += 4) {
        const std::uint32_t word = rnd.engine();
        for (int k = 0; k < 4 && i + k < size; ++k)
            out.buffer().append(char(word >> (8 * k)));
        out.maybeFlush();
    }
}

// The characters of a phrase list joined into one line of at least size
// bytes, cut before a character.
void joinLines(const QString &from, const QString &to, qint64 size, bool lineEnd)
{
    QFile in(from);
    check(in.open(QIODevice::ReadOnly), "joined list read");
    ChunkWriter out(to);
    qint64 written = 0;
    static char chunk[1 << 16];
    qint64 n;
    bool full = false;
    while (!full && (n = in.read(chunk, sizeof chunk)) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n')
                continue;
            if (written >= size && (uchar(c) & 0xC0) != 0x80) {
                full = true;
                break;
            }
            out.buffer().append(c);
            ++written;
        }
        out.maybeFlush();
    }
    check(full, "phrase list long enough for the line");
    if (lineEnd)
        out.buffer().append('\n');
}

// Lines of lineBytes each: one byte repeated, then LF.
void writeRepeatedLines(const QString &path, char byte, int lineBytes, qint64 count)
{
    const QByteArray line = QByteArray(lineBytes - 1, byte) + '\n';
    ChunkWriter out(path);
    for (qint64 i = 0; i < count; ++i) {
        out.buffer().append(line);
        out.maybeFlush();
    }
}

// A file of size bytes of which nothing is written, so it takes no room.
void writeSparse(const QString &path, qint64 size)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size), "sparse file");
}

// The usual table, then lines of characters drawn from all supplementary
// planes and repeats of the table's own characters with other codes, which
// replace the earlier ones.
void appendTableLines(const QString &path, const Input &in, int count)
{
    Random rnd(5150u);
    ChunkWriter out(path, QIODevice::Append);
    for (int i = 0; i < count; ++i) {
        const double r = rnd.unit();
        const std::vector<char32_t> &from = r < 0.80 ? in.bmp : r < 0.90 ? in.common : in.supp;
        const char32_t cp = r < 0.55 ? char32_t(0x10000 + rnd.below(0x100000)) : from[rnd.below(std::uint32_t(from.size()))];
        appendUtf8(out.buffer(), cp);
        out.buffer().append('\t');
        appendCode(out.buffer(), rnd);
        out.buffer().append('\n');
        out.maybeFlush();
    }
}

struct Files {
    QString table, phrases, result;
    QString refused;              // a file the window must refuse
    bool generatorPhrases = true; // well-formed lines of the generator's characters
    bool manyLines = true;        // worth coding again in pieces
};

bool generate(const QString &name, const QString &root, Files &files)
{
    check(QDir(root).mkpath(QStringLiteral("单字全码表")), "table folder");
    files.table = root + QStringLiteral("/单字全码表/bm.txt");
    files.phrases = root + QStringLiteral("/phrases.txt");
    files.result = root + QStringLiteral("/result.txt");
    const QString binary = root + QStringLiteral("/random.bin");
    const qint64 kBinary = 50LL << 20;
    const Input input = writeTable(files.table);
    if (name == QLatin1String("lines20m")) {
        writePhrases(files.phrases, input, 20000000);
    } else if (name == QLatin1String("oneline") || name == QLatin1String("oneline-lf")) {
        // The usual list is about 9.4 bytes of characters a phrase.
        const QString list = root + QStringLiteral("/list.txt");
        writePhrases(list, input, 11500000);
        joinLines(list, files.phrases, 100LL << 20, name.endsWith(QLatin1String("-lf")));
        QFile::remove(list);
        files.manyLines = false;
    } else if (name == QLatin1String("table1m")) {
        appendTableLines(files.table, input, 1000000 - 70000);
        writePhrases(files.phrases, input, 500000);
    } else if (name == QLatin1String("binary-phrases") || name == QLatin1String("window-binary")) {
        writeRandomBytes(binary, kBinary, 424242u);
        files.phrases = binary;
        files.generatorPhrases = false;
    } else if (name == QLatin1String("binary-table")) {
        writeRandomBytes(binary, kBinary, 424242u);
        files.table = binary;
        writePhrases(files.phrases, input, 500000);
    } else if (name == QLatin1String("result-too-large")) {
        // About 10.4 bytes a phrase in the file and 17.4 in the result: 1.3 GB
        // that load, 2.2 GB of lines that cannot be held.
        writePhrases(files.phrases, input, 127000000);
        files.manyLines = false;
    } else if (name == QLatin1String("binary-800m")) {
        writePhrases(files.phrases, input, 500000);
        files.refused = root + QStringLiteral("/ff.bin");
        writeRepeatedLines(files.refused, char(0xFF), 200, (800LL << 20) / 200);
        files.manyLines = false;
    } else if (name == QLatin1String("over-2g")) {
        writePhrases(files.phrases, input, 500000);
        files.refused = root + QStringLiteral("/sparse.bin");
        writeSparse(files.refused, (2LL << 30) + 4096);
        files.manyLines = false;
    } else {
        return false;
    }
    return true;
}

// ----- checks --------------------------------------------------------------

// Lines of a file that hold something once CRs are dropped.
qint64 nonEmptyLines(const QString &path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), "line count read");
    static char chunk[1 << 16];
    qint64 n, lines = 0;
    bool content = false;
    while ((n = f.read(chunk, sizeof chunk)) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                lines += content;
                content = false;
            } else if (chunk[i] != '\r') {
                content = true;
            }
        }
    }
    return lines + content;
}

// The entries of a loaded phrase list: those that hold something, and those
// of them that give no result line, as a phrase ends at a zero byte and a
// leading byte-order mark is no part of it.
struct Entries {
    qint64 nonEmpty = 0, zeroFirst = 0, markOnly = 0;
};

Entries countEntries(const QByteArray &list)
{
    Entries e;
    for (qsizetype start = 0; start < list.size();) {
        qsizetype end = list.indexOf('\n', int(start));
        if (end < 0)
            end = list.size();
        const char *p = list.constData() + start;
        qsizetype n = end - start;
        if (n > 0) {
            ++e.nonEmpty;
            if (n >= 3 && !std::memcmp(p, "\xEF\xBB\xBF", 3)) {
                p += 3;
                n -= 3;
                e.markOnly += n == 0;
            }
            e.zeroFirst += n > 0 && *p == 0;
        }
        start = end + 1;
    }
    return e;
}

// The rule as README states it, done the plain way: the table as a hash of
// the key's bytes, every character looked up by its own bytes.
using ModelTable = QHash<QByteArray, QByteArray>;

ModelTable modelTable(const QString &path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), "model table read");
    QByteArray bytes = f.readAll();
    bytes.replace('\r', QByteArray());
    ModelTable table;
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2)
            table.insert(fields.at(0), fields.at(1).left(2));
    }
    return table;
}

// A piece of code as the toolkit's UTF-8 decoding leaves it.
QByteArray asText(const QByteArray &bytes) { return QString::fromUtf8(bytes).toUtf8(); }

// The result line of a well-formed UTF-8 phrase.
QByteArray modelLine(const QByteArray &phrase, const ModelTable &table)
{
    QByteArray contributions; // up to the first character the table lacks
    bool walking = true;
    int length = 0;
    for (int i = 0, n = 1; i < phrase.size(); i += n, ++length) {
        const uchar lead = uchar(phrase.at(i));
        n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (!walking)
            continue;
        const auto it = table.constFind(QByteArray::fromRawData(phrase.constData() + i, n));
        walking = it != table.constEnd();
        if (walking)
            contributions += *it;
    }
    QByteArray code = asText(contributions.left(10));
    if (length > 5)
        code += asText(contributions.right(2));
    return phrase + '\t' + code + '\n';
}

struct ModelCheck {
    qint64 keys = 0, lines = 0, wrong = 0, extra = 0;
};

ModelCheck checkAgainstModel(const Files &files)
{
    const ModelTable table = modelTable(files.table);
    ModelCheck c;
    c.keys = table.size();
    QFile phrases(files.phrases), result(files.result);
    check(phrases.open(QIODevice::ReadOnly) && result.open(QIODevice::ReadOnly), "model check read");
    while (!phrases.atEnd()) {
        QByteArray phrase = phrases.readLine();
        if (phrase.endsWith('\n'))
            phrase.chop(1);
        if (phrase.isEmpty())
            continue;
        const QByteArray want = modelLine(phrase, table);
        const QByteArray got = result.readLine();
        if (got != want && c.wrong++ < 3)
            std::printf("  model: line %lld is \"%s\", the model gives \"%s\"\n", (long long)c.lines + 1,
                        got.left(80).trimmed().constData(), want.left(80).trimmed().constData());
        ++c.lines;
    }
    while (!result.atEnd())
        c.extra += !result.readLine().isEmpty();
    return c;
}

// The result of the phrase file coded in pieces, each a file of its own
// ending at a line end, through the same functions; kept in piecesPath for a
// look at any difference.
Digest codedInPieces(const Files &files, const QString &piecePath, const QString &piecesPath, qint64 pieceBytes,
                     int &pieces)
{
    program::State s;
    check(program::loadTable(s, files.table), "table load for the pieces");
    QFile in(files.phrases);
    check(in.open(QIODevice::ReadOnly), "pieces read");
    ChunkWriter out(piecesPath);
    Digest d;
    QByteArray carry;
    pieces = 0;
    for (bool last = false; !last;) {
        const QByteArray block = carry + in.read(pieceBytes);
        last = in.atEnd();
        const int cut = last ? block.size() : block.lastIndexOf('\n') + 1;
        carry = block.mid(cut);
        if (cut == 0)
            continue;
        QFile piece(piecePath);
        check(piece.open(QIODevice::WriteOnly | QIODevice::Truncate)
                      && piece.write(block.constData(), cut) == cut, "piece write");
        piece.close();
        program::resetPhrases(s);
        program::resetResult(s);
        check(program::loadPhrases(s, piecePath), "piece load");
        program::code(s);
        d.add(s.result.constData(), s.result.size());
        out.buffer().append(s.result);
        out.flush();
        ++pieces;
    }
    QFile::remove(piecePath);
    return d;
}

// ----- the window ------------------------------------------------------------

// Answers the window's modal windows through the tests' helper: a file
// dialog gets a path, a box its one button. What the boxes said is kept,
// and so is any modal window that came with no answer left for it.
class Answers
{
public:
    Answers()
        : m_answers([this](QWidget *modal) {
            said << QStringLiteral("unexpected %1 \"%2\"")
                            .arg(QLatin1String(modal->metaObject()->className()), modal->windowTitle());
        })
    {
    }

    // The answers that one press needs: its file dialog, when it opens one,
    // and the box it must end with, when it must.
    void expect(const QString &path, bool box)
    {
        if (!path.isEmpty())
            m_answers.add([path](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                auto *buttons = dialog ? dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
                check(name && buttons, "file dialog parts");
                name->setText(path);
                buttons->button(QDialogButtonBox::Open)->click();
            });
        if (box)
            m_answers.add([this](QWidget *modal) {
                auto *shown = qobject_cast<QMessageBox *>(modal);
                check(shown && !shown->buttons().isEmpty(), "a message box");
                said << shown->windowTitle() + QStringLiteral(": ") + shown->text();
                shown->buttons().value(0)->click();
            });
    }
    // Whether every answer given to expect() was used.
    bool allUsed() const { return m_answers.allUsed(); }

    QStringList said;

private:
    support::ModalAnswers m_answers;
};

// ----- report ----------------------------------------------------------------

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

void printStages(const std::vector<const char *> &names, const std::vector<std::vector<Stage>> &runs,
                 const std::vector<double> &inputMb)
{
    std::printf("\n%-26s %10s %10s %10s %12s %10s %12s\n", "stage", "median ms", "min ms", "max ms",
                "peak +MB", "kept +MB", "peak/input");
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::vector<double> ms;
        double growth = 0, kept = 0;
        for (const std::vector<Stage> &run : runs) {
            ms.push_back(run[k].ms);
            growth = std::max(growth, run[k].growth());
            kept = std::max(kept, run[k].kept());
        }
        std::printf("%-26s %10.1f %10.1f %10.1f %12.1f %10.1f %12.2f\n", names[k], median(ms),
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), growth,
                    kept, growth / inputMb[k]);
    }
    double pipeline = 0;
    for (const std::vector<Stage> &run : runs)
        for (const Stage &s : run)
            pipeline = std::max(pipeline, s.peak - run.front().before);
    std::printf("(peak +MB: the most any run's stage rose above the memory held before it; kept +MB: what\n"
                " it still held after; peak/input: peak +MB against the stage's input file%s)\n",
                g_peakResets ? "" : "; NO per-stage peak reset here, lifetime peak only");
    std::printf("whole run's peak above the memory before its first stage: %.1f MB\n", pipeline);
}

// ----- refusals ----------------------------------------------------------------

const QString kOpenFailed = QStringLiteral("打开文件: 打开文件失败！");
const QString kWriteFailed = QStringLiteral("写入文件: 写入文件失败！");
const QString kCoded = QStringLiteral("提示: 编码完成！");

// What the result file holds before a press that must leave it alone.
const QByteArray kEarlierResult("中国\tgbnc\nearlier result, to be left alone\n");

QByteArray contents(const QString &path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), "result file read");
    return f.readAll();
}

qint64 fileBytes(const QString &path) { return QFileInfo(path).size(); }

// A press of one of the window's buttons: the path its file dialog is given
// and the box it must end with, none for a chooser that loads.
struct Press {
    const char *stage;
    QAbstractButton *(*button)(program::State &);
    QString path;
    QString box;
    double inputMb; // what its peak is set against
};

QString saidText(const QStringList &said)
{
    return said.isEmpty() ? QStringLiteral("no box") : said.join(QStringLiteral(" | "));
}

// The window opened, then its presses in order, each timed, with what their
// boxes said; then whether what was loaded or written before stayed. Where
// the result is too large, appendResultLines alone as well.
int refusals(const QString &name, const Files &files, const QString &root, int runs)
{
    using program::codeButton;
    using program::phraseChooser;
    using program::tableChooser;
    const bool tooLarge = name == QLatin1String("result-too-large");
    const bool tableToo = name == QLatin1String("over-2g"); // the table chooser refuses it as well
    const double tableMb = mb(fileBytes(files.table)), phraseMb = mb(fileBytes(files.phrases));
    const double refusedMb = tooLarge ? 0 : mb(fileBytes(files.refused));
    std::vector<Press> presses;
    if (tooLarge) {
        presses = {{"phrase chooser (loads)", phraseChooser, files.phrases, QString(), phraseMb},
                   {"code button (fails)", codeButton, QString(), kWriteFailed, phraseMb}};
    } else {
        presses = {{"phrase chooser (usual)", phraseChooser, files.phrases, QString(), phraseMb},
                   {"code button", codeButton, QString(), kCoded, phraseMb},
                   {"phrase chooser (refused)", phraseChooser, files.refused, kOpenFailed, refusedMb}};
        if (tableToo)
            presses.push_back({"table chooser (refused)", tableChooser, files.refused, kOpenFailed, refusedMb});
        presses.push_back({"code button again", codeButton, QString(), kCoded, phraseMb});
    }
    std::vector<const char *> names = {"window (loads the table)"};
    std::vector<double> inputMb = {tableMb};
    for (const Press &p : presses) {
        names.push_back(p.stage);
        inputMb.push_back(p.inputMb);
    }
    if (tooLarge) {
        names.insert(names.end(), {"functions: table load", "functions: phrase load", "functions: code"});
        inputMb.insert(inputMb.end(), {tableMb, phraseMb, phraseMb});
    } else {
        names.push_back("functions: phrase load");
        inputMb.push_back(refusedMb);
        if (tableToo) {
            names.push_back("functions: table load");
            inputMb.push_back(refusedMb);
        }
    }

    std::vector<std::vector<Stage>> measured;
    int wrong = 0;
    std::printf("\n");
    for (int r = 0; r < runs; ++r) {
        if (tooLarge) {
            QFile earlier(files.result);
            check(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate)
                          && earlier.write(kEarlierResult) == kEarlierResult.size(), "earlier result write");
        }
        program::State s;
        Answers answers;
        std::vector<Stage> run;
        run.push_back(runStage([&] { program::openWindow(s); }));
        std::vector<Digest> coded;
        for (const Press &p : presses) {
            answers.said.clear();
            answers.expect(p.path, !p.box.isEmpty());
            run.push_back(runStage([&] { p.button(s)->click(); }));
            const QStringList want = p.box.isEmpty() ? QStringList() : QStringList{p.box};
            const bool ok = answers.said == want && answers.allUsed();
            wrong += !ok;
            std::printf("run %d, %s: %s: %s\n", r + 1, p.stage, qPrintable(saidText(answers.said)),
                        ok ? "as it must be" : qPrintable(QStringLiteral("WRONG, must be ") + saidText(want)));
            if (p.button == codeButton && !tooLarge)
                coded.push_back(digest(files.result));
        }
        program::closeWindow(s);

        if (tooLarge) {
            const QByteArray now = contents(files.result);
            wrong += now != kEarlierResult;
            std::printf("run %d, result file after the press: %d bytes, %s\n", r + 1, now.size(),
                        now == kEarlierResult ? "byte for byte as written before" : "CHANGED");
            program::State f;
            run.push_back(runStage([&] { check(program::loadTable(f, files.table), "table load"); }));
            run.push_back(runStage([&] { check(program::loadPhrases(f, files.phrases), "phrase load"); }));
            f.result = kEarlierResult;
            bool fits = true;
            run.push_back(runStage([&] { fits = program::code(f); }));
            const bool unchanged = f.result == kEarlierResult;
            wrong += fits || !unchanged;
            std::printf("run %d, appendResultLines on a result of %d bytes: %s, the result %d bytes, %s (it holds "
                        "%.1f MB until it goes)\n",
                        r + 1, kEarlierResult.size(), fits ? "TRUE" : "false", f.result.size(),
                        unchanged ? "as it was" : "CHANGED", mb(f.result.capacity()));
        } else {
            // The functions alone, without the window around them.
            program::State f;
            bool phrasesRead = true, tableRead = false;
            run.push_back(runStage([&] { phrasesRead = program::loadPhrases(f, files.refused); }));
            if (tableToo)
                run.push_back(runStage([&] { tableRead = program::loadTable(f, files.refused); }));
            wrong += phrasesRead || tableRead || !f.phrases.isEmpty();
            std::printf("run %d, the refused file through the functions alone: readPhraseFile %s (list %d bytes)%s\n",
                        r + 1, phrasesRead ? "TRUE" : "false", f.phrases.size(),
                        tableToo ? (tableRead ? ", readCodeTableFile TRUE" : ", readCodeTableFile false") : "");
            const Digest &before = coded.front(), &after = coded.back();
            const bool same = before.fnv == after.fnv && before.bytes == after.bytes;
            wrong += !same;
            std::printf("run %d, result before the refusals: %lld bytes, fnv1a-64 %016llx; after: %lld bytes, "
                        "%016llx: %s\n",
                        r + 1, (long long)before.bytes, (unsigned long long)before.fnv, (long long)after.bytes,
                        (unsigned long long)after.fnv, same ? "same" : "DIFFERENT");
        }
        measured.push_back(run);
    }
    printStages(names, measured, inputMb);
    std::printf("(peak/input: against the file a chooser is given, and for coding against the phrase file)\n");
    std::printf("load average after: %s\n", loadAverage().constData());

    if (tooLarge) {
        // How large the result would have been: the list in pieces that fit.
        int pieces = 0;
        const QString piecesPath = root + QStringLiteral("/result-pieces.txt");
        const Digest d = codedInPieces(files, root + QStringLiteral("/piece.txt"), piecesPath, 10 << 20, pieces);
        QFile::remove(piecesPath);
        std::printf("coded in %d pieces instead: %lld lines, %lld bytes (%.2f MB), %s the %lld bytes a result "
                    "can have\n",
                    pieces, (long long)d.lines, (long long)d.bytes, mb(d.bytes),
                    d.bytes > kMaxByteArraySize ? "past" : "NOT PAST", (long long)kMaxByteArraySize);
        wrong += d.bytes <= kMaxByteArraySize;
    } else {
        const ModelCheck c = checkAgainstModel(files);
        std::printf("model, last result: %lld phrases checked, %lld lines differ, %lld extra result lines: %s\n",
                    (long long)c.lines, (long long)c.wrong, (long long)c.extra,
                    c.wrong == 0 && c.extra == 0 ? "ok" : "MISMATCH");
        wrong += c.wrong != 0 || c.extra != 0;
    }
    std::printf("%s\n", wrong ? "OUTCOME WRONG" : "outcome as it must be");
    return wrong ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    freshPagesForLargeBuffers();
    const Options options = readOptions(argc, argv, "--case", 3);
    const QString name = QString::fromUtf8(options.value);
    const int runs = options.runs;
    const bool keep = options.keep;
    const QStringList refusalCases = {"result-too-large", "binary-800m", "over-2g"};
    const QStringList cases = QStringList{"lines20m", "oneline", "oneline-lf", "table1m", "binary-phrases",
                                          "binary-table", "window-binary"}
            + refusalCases;
    if (runs < 1 || !cases.contains(name)) {
        std::fprintf(stderr, "usage: %s --case %s [--runs K>=1] [--keep]\n", argv[0],
                     qPrintable(cases.join(QLatin1Char('|'))));
        return 2;
    }
    offscreenByDefault();
    QApplication app(argc, argv);
    quietOutput();

    QTemporaryDir dir;
    const QString root = workFolder(dir, keep);
    Files files;
    check(generate(name, root, files), "case");
    const bool window = name == QLatin1String("window-binary");
    const double peakGenerating = stagePeakMb();
    const Digest tableDigest = digest(files.table); // also brings both into the page cache
    const Digest phraseDigest = digest(files.phrases);
    std::printf("case %s, %d runs, Qt %s, load average before: %s\n", qPrintable(name), runs, qVersion(),
                loadAverage().constData());
    std::printf("table   %11lld bytes (%8.2f MB), %9lld LFs, fnv %016llx\n", (long long)tableDigest.bytes,
                mb(tableDigest.bytes), (long long)tableDigest.lines, (unsigned long long)tableDigest.fnv);
    std::printf("phrases %11lld bytes (%8.2f MB), %9lld LFs, fnv %016llx\n", (long long)phraseDigest.bytes,
                mb(phraseDigest.bytes), (long long)phraseDigest.lines, (unsigned long long)phraseDigest.fnv);
    if (!files.refused.isEmpty()) {
        const qint64 size = fileBytes(files.refused);
        // One that no byte array could hold is not read here either.
        if (size > kMaxByteArraySize) {
            std::printf("refused %11lld bytes (%8.2f MB), not read\n", (long long)size, mb(size));
        } else {
            const Digest d = digest(files.refused);
            std::printf("refused %11lld bytes (%8.2f MB), %9lld LFs, fnv %016llx\n", (long long)size, mb(size),
                        (long long)d.lines, (unsigned long long)d.fnv);
        }
    }
    check(QDir::setCurrent(root), "working directory");
    if (refusalCases.contains(name)) {
        std::printf("peak while generating %.1f MB\n", peakGenerating);
        const int status = refusals(name, files, root, runs);
        if (keep)
            std::printf("files kept in %s\n", qPrintable(root));
        return status;
    }

    std::vector<std::vector<Stage>> measured;
    program::State s;
    std::vector<const char *> names;
    QStringList said;
    if (window) {
        names = {"window (loads the table)", "phrase chooser (loads)", "code button (codes, writes)"};
        for (int r = 0; r < runs; ++r) {
            program::closeWindow(s);
            Answers answers;
            std::vector<Stage> run;
            run.push_back(runStage([&] { program::openWindow(s); }));
            answers.expect(files.phrases, false);
            run.push_back(runStage([&] { program::phraseChooser(s)->click(); }));
            answers.expect(QString(), true);
            run.push_back(runStage([&] { program::codeButton(s)->click(); }));
            measured.push_back(run);
            check(answers.allUsed(), "every dialog and box of the window run answered");
            said = answers.said;
        }
    } else {
        names = {"table load", "phrase load", "code", "write"};
        for (int r = 0; r < runs; ++r) {
            program::resetTable(s);
            program::resetPhrases(s);
            program::resetResult(s);
            std::vector<Stage> run;
            run.push_back(runStage([&] { check(program::loadTable(s, files.table), "table load"); }));
            run.push_back(runStage([&] { check(program::loadPhrases(s, files.phrases), "phrase load"); }));
            run.push_back(runStage([&] { program::code(s); }));
            run.push_back(runStage([&] { check(program::write(s, files.result), "write"); }));
            measured.push_back(run);
        }
    }
    const Digest result = digest(files.result);
    const double tableMb = mb(tableDigest.bytes), phraseMb = mb(phraseDigest.bytes), resultMb = mb(result.bytes);
    if (window)
        printStages(names, measured, {tableMb, phraseMb, phraseMb + resultMb});
    else
        printStages(names, measured, {tableMb, phraseMb, phraseMb + resultMb, resultMb});
    std::printf("(peak/input of code and of the code button: against phrases + result)\n");
    std::printf("files MB: table %.2f, phrases %.2f, result %.2f, sum %.2f; peak while generating %.1f MB\n",
                tableMb, phraseMb, resultMb, tableMb + phraseMb + resultMb, peakGenerating);
    std::printf("load average after: %s\n", loadAverage().constData());

    std::printf("\nresult: %lld bytes, %lld lines, fnv1a-64 %016llx\n", (long long)result.bytes,
                (long long)result.lines, (unsigned long long)result.fnv);
    if (window) {
        std::printf("the window's boxes said: %s\n", qPrintable(said.join(QStringLiteral(" | "))));
        // The same bytes through the functions alone must give the same file.
        program::State f;
        const QString functions = root + QStringLiteral("/result-functions.txt");
        check(program::loadTable(f, files.table) && program::loadPhrases(f, files.phrases), "function loads");
        program::code(f);
        check(program::write(f, functions), "function write");
        const Digest other = digest(functions);
        std::printf("through the functions: %lld lines, fnv1a-64 %016llx: %s\n", (long long)other.lines,
                    (unsigned long long)other.fnv, other.fnv == result.fnv ? "same" : "DIFFERENT");
        s.phrases = f.phrases;
    }

    const qint64 raw = nonEmptyLines(files.phrases);
    const Entries entries = countEntries(s.phrases);
    const qint64 expected = entries.nonEmpty - entries.zeroFirst - entries.markOnly;
    std::printf("phrase file: %lld lines that hold something; loaded list: %lld entries that do, %lld of them\n"
                "  starting with a zero byte, %lld only a byte-order mark; so %lld result lines expected, %lld "
                "written: %s\n",
                (long long)raw, (long long)entries.nonEmpty, (long long)entries.zeroFirst,
                (long long)entries.markOnly, (long long)expected, (long long)result.lines,
                expected == result.lines ? "ok" : "MISMATCH");

    if (files.generatorPhrases) {
        const ModelCheck c = checkAgainstModel(files);
        std::printf("model: table of %lld distinct keys; %lld phrases checked, %lld lines differ, %lld extra "
                    "result lines: %s\n",
                    (long long)c.keys, (long long)c.lines, (long long)c.wrong, (long long)c.extra,
                    c.wrong == 0 && c.extra == 0 ? "ok" : "MISMATCH");
    }
    if (files.manyLines) {
        int pieces = 0;
        // At least four pieces, none much over the usual list's million lines.
        const qint64 pieceBytes = qMin<qint64>(10 << 20, phraseDigest.bytes / 4 + 1);
        const Digest d = codedInPieces(files, root + QStringLiteral("/piece.txt"),
                                       root + QStringLiteral("/result-pieces.txt"), pieceBytes, pieces);
        std::printf("coded in %d pieces of about %.1f MB: %lld lines, fnv1a-64 %016llx: %s\n", pieces, mb(pieceBytes),
                    (long long)d.lines, (unsigned long long)d.fnv, d.fnv == result.fnv ? "same" : "DIFFERENT");
        // Replaced bytes depend on where the toolkit's stream cut its reads.
        if (d.fnv != result.fnv && !files.generatorPhrases)
            std::printf("  (may differ for bytes that need replacing: the text stream decodes 16384 bytes at a time,\n"
                        "   and a broken sequence that one of its reads cuts becomes one U+FFFD, not one a byte)\n");
    }
    if (keep)
        std::printf("files kept in %s\n", qPrintable(root));
    return 0;
}
