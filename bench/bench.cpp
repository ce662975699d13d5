// Benchmark of the phrase coder's stages on generated input of the real shape.
//
//   bench-phrase-coder [--scale N] [--runs K] [--keep]
//
// Writes a 70,000-line code table and a phrase list of N * 500,000 phrases
// into a temporary folder, runs every stage of the program K times and prints
// the medians next to what plain file I/O of the same bytes costs, the peak
// memory against the file sizes, and a checksum of the result file so that
// output changes between versions show up. --keep leaves the folder in place
// for a look at the input and the result. Huge and hostile input: huge.cpp.

#include "shared.h"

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
#include <vector>

namespace {

using namespace bench;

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

} // namespace

int main(int argc, char *argv[])
{
    freshPagesForLargeBuffers();
    const Options options = readOptions(argc, argv, "--scale", 5);
    const int scale = options.value ? std::atoi(options.value) : 1, runs = options.runs;
    const bool keep = options.keep;
    if (scale < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [--scale N>=1] [--runs K>=1] [--keep]\n", argv[0]);
        return 2;
    }

    offscreenByDefault();
    QApplication app(argc, argv);
    quietOutput();

    QTemporaryDir dir;
    const QString root = workFolder(dir, keep);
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
