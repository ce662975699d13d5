// What the benchmarks share: the one block of calls into the program, the
// generator of input of the real shape, and small measuring helpers.

#ifndef BENCH_SHARED_H
#define BENCH_SHARED_H

#include "codetable.h"
#include "coding.h"
#include "phrasefile.h"
#include "wholefile.h"
#include "widget.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <cstring>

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

// False when the lines would not fit: the result is then left as it was.
inline bool code(State &s) { return appendResultLines(s.phrases, s.table, s.result); }
inline void resetResult(State &s) { s.result = QByteArray(); }

inline bool write(State &s, const QString &path) { return writeResultFile(path, s.result) == WriteStatus::Written; }

// The window's buttons, pressed as a person would: the table's and the phrase
// file's "浏览", and "编码". All open modal windows that someone has to answer.
inline QAbstractButton *windowButton(State &s, const char *name) { return s.window->findChild<QAbstractButton *>(name); }
inline QAbstractButton *tableChooser(State &s) { return windowButton(s, "button"); }
inline QAbstractButton *phraseChooser(State &s) { return windowButton(s, "button2"); }
inline QAbstractButton *codeButton(State &s) { return windowButton(s, "button4"); }

} // namespace program
// ---------------------------------------------------------------------------

namespace bench {

// Own small helpers instead of std:: distributions, whose output differs
// between standard libraries; the input must be the same everywhere.
struct Random {
    explicit Random(std::uint32_t seed) : engine(seed) {}
    std::uint32_t below(std::uint32_t n) { return std::uint32_t((std::uint64_t(engine()) * n) >> 32); }
    double unit() { return engine() / 4294967296.0; }
    std::mt19937 engine;
};

inline void appendUtf8(QByteArray &out, char32_t cp)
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

inline void appendCode(QByteArray &out, Random &rnd)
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
    // QIODevice::Append adds to what the file holds.
    explicit ChunkWriter(const QString &path, QIODevice::OpenMode mode = QIODevice::Truncate) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | mode)) {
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

inline Input writeTable(const QString &path)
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

inline int phraseLength(Random &rnd)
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

inline void writePhrases(const QString &path, const Input &in, long long count)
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

    void add(const char *data, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            fnv ^= std::uint8_t(data[i]);
            fnv *= 1099511628211ull;
            lines += data[i] == '\n';
        }
        bytes += n;
    }
};

// Reads in chunks, so that checking a file does not raise the peak memory.
inline Digest digest(const QString &path)
{
    Digest d;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return d;
    static char chunk[1 << 16];
    qint64 n;
    while ((n = f.read(chunk, sizeof chunk)) > 0)
        d.add(chunk, n);
    return d;
}

inline double peakMb()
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

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program's timing lines would drown the table; warnings still show.
inline void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// --runs K, --keep, and the one option of a benchmark's own that takes a value.
struct Options {
    int runs;
    bool keep = false;
    const char *value = nullptr;
};

inline Options readOptions(int argc, char *argv[], const char *own, int runs)
{
    Options o{runs};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep"))
            o.keep = true;
        else if (!std::strcmp(argv[i], own) && i + 1 < argc)
            o.value = argv[++i];
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            o.runs = std::atoi(argv[++i]);
    }
    return o;
}

inline void freshPagesForLargeBuffers()
{
#ifdef __GLIBC__
    // glibc hands a freed large buffer back to later allocations only up to
    // a size it raises as it goes (at most 32 MB): repeated runs of the small
    // list would reuse warm pages that the large list, and a person's first
    // press, never get. A fixed threshold gives every run fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// Before the QApplication: where no display is named, the offscreen one.
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After it: UTF-8 file names, the program's timing lines dropped, and
// stdout by lines so that the toolkit's warnings on stderr stay in order.
inline void quietOutput()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    qInstallMessageHandler(quietDebug);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

inline double mb(qint64 bytes) { return bytes / (1024.0 * 1024.0); }

inline void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

// The folder the input goes to; --keep leaves it in place.
inline QString workFolder(QTemporaryDir &dir, bool keep)
{
    check(dir.isValid(), "temporary folder");
    dir.setAutoRemove(!keep);
    return dir.path();
}

} // namespace bench

#endif // BENCH_SHARED_H
