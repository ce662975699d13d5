#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

// What every fuzz target shares: the set-up the program's entry point makes,
// and a report that stops the run at the first difference from the model.

#include <QByteArray>
#include <QTextCodec>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void setUpLikeMain()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
}

inline QByteArray bytesOf(const unsigned char *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Prints what differs and aborts, which libFuzzer reports as a crash and
// keeps the input for.
[[noreturn]] inline void differs(const char *what, const QByteArray &program, const QByteArray &model)
{
    std::fprintf(stderr, "%s differs from the model\nprogram: %s\nmodel:   %s\n", what,
                 program.toHex(' ').constData(), model.toHex(' ').constData());
    std::abort();
}

inline void check(const char *what, const QByteArray &program, const QByteArray &model)
{
    if (program != model)
        differs(what, program, model);
}

// A table both sides start from, so that phrases find characters without
// the fuzzer having to build a table first: ASCII, BMP and supplementary
// characters, an empty and a one-byte code, and a code that is no UTF-8.
inline QByteArray baseTable()
{
    return QByteArrayLiteral("a\tab\n\xE4\xB8\x80\tcd\n\xE4\xB8\xAD\tef\n\xF0\xA0\x80\x80\tgh\n"
                             "\xEF\xBB\xBF\tij\nb\t\nc\tk\n\xC3\xA9\t\xE4\xB8\xAD\n d\t\xFF\xFE\n");
}

} // namespace fuzz

#endif // FUZZ_COMMON_H
