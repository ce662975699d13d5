// Benchmark of the phrase coder's stages on generated input of the real shape.
//
//   bench-phrase-coder [--scale N] [--runs K] [--keep]
//
// Writes a 70,000-line code table and a phrase list of N * 500,000 phrases
// into a temporary folder, runs every stage of the program K times and prints
// the medians next to what plain file I/O of the same bytes costs, the peak
// memory against the file sizes, and a checksum of the result file so that
// output changes between versions show up. --keep leaves the folder in place
// for a look at the input and the result.

#include "widget.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

// ---------------------------------------------------------------------------
// Every call into the program lives in this block, so that a change of its
// functions' signatures only needs this block adapted. The reset functions run
// outside the timers: they hand back what the previous run built.
namespace program {

struct State {
    std::unique_ptr<Widget> window;
    CodeTable table;
    QByteArray phrases;
    QByteArray result;
};

// The constructor loads "单字全码表/bm.txt" from the working directory.
inline void openWindow(State &s) { s.window.reset(new Widget); }
inline void closeWindow(State &s) { s.window.reset(); }

inline bool loadTable(State &s, const QString &path) { return readCodeTableFile(path, s.table); }
inline void resetTable(State &s) { s.table = CodeTable(); }

inline bool loadPhrases(State &s, const QString &path) { return readPhraseFile(path, s.phrases); }
inline void resetPhrases(State &s) { s.phrases = QByteArray(); }

inline void code(State &s) { appendResultLines(s.phrases, s.table, s.result); }
inline void resetResult(State &s) { s.result = QByteArray(); }

inline bool write(State &s, const QString &path) { return writeResultFile(path, s.result) == WriteStatus::Written; }

} // namespace program
// ---------------------------------------------------------------------------

namespace {

// Own small helpers instead of std:: distributions, whose output differs
// between standard libraries; the input must be the same everywhere.
struct Random {
    explicit Random(std::uint32_t seed) : engine(seed) {}
    std::uint32_t below(std::uint32_t n) { return std::uint32_t((std::uint64_t(engine()) * n) >> 32); }
    double unit() { return engine() / 4294967296.0; }
    std::mt19937 engine;
};

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

void appendCode(QByteArray &out, Random &rnd)
{
    const int letters = rnd.unit() < 0.95 ? 4 : 3;
    for (int i = 0; i < letters; ++i)
        out.append(char('a' + rnd.below(26)));
}

// Writes in chunks so that generating a large list does not raise the
// process's peak memory before the measured stages.
class ChunkWriter
{
public:
    explicit ChunkWriter(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        m_buffer.reserve(kChunk + 256);
    }
    ~ChunkWriter() { flush(); m_file.close(); }
    QByteArray &buffer() { return m_buffer; }
    void maybeFlush() { if (m_buffer.size() >= kChunk) flush(); }
    void flush() { m_file.write(m_buffer); m_buffer.clear(); }

private:
    static constexpr int kChunk = 1 << 20;
    QFile m_file;
    QByteArray m_buffer;
};

struct Input {
    std::vector<char32_t> bmp;     // BMP characters in the table
    std::vector<char32_t> common;  // the part of them phrases mostly use
    std::vector<char32_t> supp;    // supplementary-plane characters in the table
    std::vector<char32_t> missing; // BMP CJK characters left out of the table
};

Input writeTable(const QString &path)
{
    const int kLines = 70000, kDuplicates = 40, kMalformed = 40, kMissing = 100, kCommon = 3500;
    Input in;
    // Spread the left-out characters over the main block.
    std::vector<bool> leftOut(0xA000, false);
    for (int k = 0; k < kMissing; ++k) {
        const char32_t cp = 0x4E00 + 209 * k;
        leftOut[cp] = true;
        in.missing.push_back(cp);
    }
    // The unified block, then Extension A and the compatibility block: the
    // BMP part of a real table.
    for (char32_t cp = 0x4E00; cp <= 0x9FFF; ++cp)
        if (!leftOut[cp])
            in.bmp.push_back(cp);
    for (char32_t cp = 0x3400; cp <= 0x4DBF; ++cp)
        in.bmp.push_back(cp);
    for (char32_t cp = 0xF900; cp <= 0xFAD9; ++cp)
        in.bmp.push_back(cp);
    const int suppCount = kLines - int(in.bmp.size()) - kDuplicates - kMalformed;
    for (int i = 0; i < suppCount; ++i)
        in.supp.push_back(0x20000 + i);

    Random rnd(20240611u);
    std::vector<QByteArray> lines;
    lines.reserve(kLines);
    auto entry = [&](char32_t cp) {
        QByteArray line;
        appendUtf8(line, cp);
        line.append('\t');
        appendCode(line, rnd);
        return line;
    };
    for (char32_t cp : in.bmp)
        lines.push_back(entry(cp));
    for (char32_t cp : in.supp)
        lines.push_back(entry(cp));
    for (std::size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[rnd.below(std::uint32_t(i))]);
    auto insertAt = [&](QByteArray line) {
        lines.insert(lines.begin() + rnd.below(std::uint32_t(lines.size() + 1)), std::move(line));
    };
    for (int i = 0; i < kDuplicates; ++i)
        insertAt(entry(in.bmp[rnd.below(std::uint32_t(in.bmp.size()))]));
    for (int i = 0; i < kMalformed; ++i) {
        QByteArray line;
        switch (i % 3) {
        case 0: // no TAB
            appendUtf8(line, in.bmp[rnd.below(std::uint32_t(in.bmp.size()))]);
            appendCode(line, rnd);
            break;
        case 1: // two TABs
            line = entry(in.bmp[rnd.below(std::uint32_t(in.bmp.size()))]);
            line.append("\tx");
            break;
        default: // empty
            break;
        }
        insertAt(line);
    }

    // Phrases favour a few thousand characters, as real lists do.
    std::vector<char32_t> order = in.bmp;
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rnd.below(std::uint32_t(i))]);
    in.common.assign(order.begin(), order.begin() + kCommon);

    ChunkWriter out(path);
    for (const QByteArray &line : lines) {
        out.buffer().append(line);
        out.buffer().append('\n');
        out.maybeFlush();
    }
    return in;
}

int phraseLength(Random &rnd)
{
    const double r = rnd.unit();
    if (r < 0.42) return 2;
    if (r < 0.67) return 3;
    if (r < 0.94) return 4;
    if (r < 0.97) return 5;
    // 6 to 19, the longer the rarer.
    int total = 0;
    for (int n = 6; n <= 19; ++n)
        total += 20 - n;
    int pick = int(rnd.below(std::uint32_t(total)));
    for (int n = 6; n <= 19; ++n) {
        pick -= 20 - n;
        if (pick < 0)
            return n;
    }
    return 19;
}

void writePhrases(const QString &path, const Input &in, long long count)
{
    Random rnd(77003u);
    ChunkWriter out(path);
    std::vector<char32_t> phrase;
    for (long long p = 0; p < count; ++p) {
        const int n = phraseLength(rnd);
        phrase.clear();
        for (int i = 0; i < n; ++i) {
            const bool common = rnd.unit() < 0.85;
            const auto &from = common ? in.common : in.bmp;
            phrase.push_back(from[rnd.below(std::uint32_t(from.size()))]);
        }
        const double special = rnd.unit();
        if (special < 0.0005)
            phrase[rnd.below(std::uint32_t(n))] = in.missing[rnd.below(std::uint32_t(in.missing.size()))];
        else if (special < 0.0011)
            phrase[rnd.below(std::uint32_t(n))] = in.supp[rnd.below(std::uint32_t(in.supp.size()))];
        for (char32_t cp : phrase)
            appendUtf8(out.buffer(), cp);
        out.buffer().append('\n');
        out.maybeFlush();
    }
}

struct Digest {
    qint64 bytes = 0;
    qint64 lines = 0;
    std::uint64_t fnv = 14695981039346656037ull; // FNV-1a, 64 bits
};

// Reads in chunks, so that checking a file does not raise the peak memory.
Digest digest(const QString &path)
{
    Digest d;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return d;
    static char chunk[1 << 16];
    qint64 n;
    while ((n = f.read(chunk, sizeof chunk)) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            d.fnv ^= std::uint8_t(chunk[i]);
            d.fnv *= 1099511628211ull;
            d.lines += chunk[i] == '\n';
        }
        d.bytes += n;
    }
    return d;
}

double peakMb()
{
#ifdef Q_OS_WIN
    return -1;
#else
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
#ifdef Q_OS_MACOS
    return usage.ru_maxrss / (1024.0 * 1024.0); // bytes there
#else
    return usage.ru_maxrss / 1024.0; // kilobytes
#endif
#endif
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs before() untimed, then body() timed, runs times; returns the median ms.
double measure(int runs, const std::function<void()> &before, const std::function<void()> &body)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer timer;
        timer.start();
        body();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// The program's timing lines would drown the table; warnings still show.
void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

double mb(qint64 bytes) { return bytes / (1024.0 * 1024.0); }

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // glibc hands a freed large buffer back to later allocations only up to
    // a size it raises as it goes (at most 32 MB): repeated runs of the small
    // list would reuse warm pages that the large list, and a person's first
    // press, never get. A fixed threshold gives every run fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    int scale = 1, runs = 5;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
            scale = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
    }
    if (scale < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [--scale N>=1] [--runs K>=1] [--keep]\n", argv[0]);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    qInstallMessageHandler(quietDebug);

    // Warnings from the toolkit go to stderr; keep the two streams in order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    dir.setAutoRemove(!keep);
    const QString root = dir.path();
    check(QDir(root).mkpath(QStringLiteral("单字全码表")), "table folder");
    const QString tablePath = root + QStringLiteral("/单字全码表/bm.txt");
    const QString phrasePath = root + QStringLiteral("/phrases.txt");
    const QString resultPath = root + QStringLiteral("/result.txt");
    const QString floorPath = root + QStringLiteral("/floor.txt");

    const long long phraseCount = 500000LL * scale;
    const Input input = writeTable(tablePath);
    writePhrases(phrasePath, input, phraseCount);
    const qint64 tableBytes = QFileInfo(tablePath).size();
    const qint64 phraseBytes = QFileInfo(phrasePath).size();

    std::printf("phrase coder benchmark: scale %d (%lld phrases), %d runs, Qt %s\n",
                scale, phraseCount, runs, qVersion());
    // Digesting the inputs also reads them once, so every timed read below
    // finds them in the page cache.
    const Digest tableDigest = digest(tablePath);
    const Digest phraseDigest = digest(phrasePath);
    std::printf("input: table %lld bytes (fnv %016llx), phrases %lld bytes (fnv %016llx)\n",
                (long long)tableBytes, (unsigned long long)tableDigest.fnv, (long long)phraseBytes,
                (unsigned long long)phraseDigest.fnv);
    const double peakBefore = peakMb();

    program::State s;
    check(QDir::setCurrent(root), "working directory");
    const double window = measure(runs, [&] { program::closeWindow(s); }, [&] { program::openWindow(s); });
    program::closeWindow(s);
    const double table = measure(runs, [&] { program::resetTable(s); },
                                 [&] { check(program::loadTable(s, tablePath), "table load"); });
    const double phrases = measure(runs, [&] { program::resetPhrases(s); },
                                   [&] { check(program::loadPhrases(s, phrasePath), "phrase load"); });
    const double coding = measure(runs, [&] { program::resetResult(s); }, [&] { program::code(s); });
    const double writing = measure(runs, [] {}, [&] { check(program::write(s, resultPath), "write"); });
    const double peakProgram = peakMb();

    const Digest result = digest(resultPath);
    const qint64 resultBytes = result.bytes;

    // What reading and writing the same bytes costs with nothing done to them.
    qint64 lfSink = 0;
    auto readFloor = [&](const QString &path) {
        return measure(runs, [] {}, [&] {
            QFile f(path);
            check(f.open(QIODevice::ReadOnly), "floor read");
            const QByteArray bytes = f.readAll();
            f.close();
            lfSink += std::count(bytes.begin(), bytes.end(), '\n');
        });
    };
    const double tableFloor = readFloor(tablePath);
    const double phraseFloor = readFloor(phrasePath);
    const QByteArray filler(int(resultBytes), 'x');
    const double writeFloor = measure(runs, [] {}, [&] {
        QFile f(floorPath);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "floor write");
        check(f.write(filler) == filler.size(), "floor write");
        f.close();
    });
    const double peakEnd = peakMb();

    const double pipeline = phrases + coding + writing;
    const double pipelineFloor = phraseFloor + writeFloor;

    std::printf("\n%-34s %12s %10s %10s\n", "stage", "median ms", "floor ms", "x floor");
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "table load (Widget construction)", window, tableFloor,
                window / tableFloor);
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "table load (readCodeTableFile)", table, tableFloor,
                table / tableFloor);
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "phrase load", phrases, phraseFloor, phrases / phraseFloor);
    std::printf("%-34s %12.1f %10s %10s\n", "code", coding, "-", "-");
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "write", writing, writeFloor, writing / writeFloor);
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "load+code+write", pipeline, pipelineFloor,
                pipeline / pipelineFloor);
    std::printf("(floors: plain QFile readAll + LF count of the table / phrase file, QFile write + close of\n"
                " %lld bytes; load+code+write = phrase load + code + write against phrase read + result write)\n",
                (long long)resultBytes);

    const double filesMb = mb(tableBytes) + mb(phraseBytes) + mb(resultBytes);
    std::printf("\nfiles MB: table %.2f, phrases %.2f, result %.2f, sum %.2f\n", mb(tableBytes), mb(phraseBytes),
                mb(resultBytes), filesMb);
    std::printf("peak RSS MB: before first load %.1f, after program stages %.1f, at end %.1f\n", peakBefore,
                peakProgram, peakEnd);
    std::printf("peak growth %.1f MB = %.2f x sum of file sizes\n", peakEnd - peakBefore,
                (peakEnd - peakBefore) / filesMb);

    // The containers of the first form, each at its best, against what the
    // program holds instead: the cost of the container alone.
    const QByteArray tableFile = [&] {
        QFile f(tablePath);
        check(f.open(QIODevice::ReadOnly), "table read");
        return f.readAll();
    }();
    const double hashFill = measure(runs, [] {}, [&] {
        QHash<QByteArray, QByteArray> hash;
        hash.reserve(tableFile.count('\n') + 1);
        for (const QByteArray &line : tableFile.split('\n')) {
            const int tab = line.indexOf('\t');
            if (tab >= 0 && line.indexOf('\t', tab + 1) < 0)
                hash.insert(line.left(tab), line.mid(tab + 1));
        }
        lfSink += hash.size();
    });
    const double listSplit = measure(runs, [] {}, [&] { lfSink += s.phrases.split('\n').size(); });
    const double stringWrite = measure(runs, [] {}, [&] {
        const QString text = QString::fromUtf8(s.result);
        QFile f(floorPath);
        check(f.open(QIODevice::ReadWrite | QIODevice::Truncate), "string write");
        QTextStream out(&f);
        out << text;
        out.flush();
        f.close();
    });
    std::printf("\n%-34s %12s %10s %10s\n", "the first form's containers alone", "median ms", "floor ms", "x floor");
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "QHash<QByteArray,QByteArray> fill", hashFill, tableFloor,
                hashFill / tableFloor);
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "QList<QByteArray> split", listSplit, phraseFloor,
                listSplit / phraseFloor);
    std::printf("%-34s %12.1f %10.1f %10.1f\n", "QString result, stream write", stringWrite, writeFloor,
                stringWrite / writeFloor);

    if (keep)
        std::printf("files kept in %s\n", qPrintable(root));
    std::printf("\nresult: %lld bytes, %lld lines, fnv1a-64 %016llx (LFs read by floors: %lld)\n",
                (long long)resultBytes, (long long)result.lines, (unsigned long long)result.fnv,
                (long long)lfSink);
    return 0;
}
