// .xls bytes straight into the BIFF reader: open, then read every sheet.
// Bytes that are no compound file are taken as the workbook stream itself and
// put into one made here, so that the fuzzer works on the records (formats,
// cell formats, number cells) rather than on the container around them. The
// file is held in a buffer of exactly its size: a read past it is caught.
#include "platform/sheet/xls_workbook.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
class Touch : public XlsCellSink {
public:
    bool cell(quint32, quint32, QStringView text) override
    {
        total += size_t(text.size());
        return total < (size_t(1) << 26);
    }
    size_t total = 0;
};

constexpr char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kFree = 0xFFFFFFFF;

void put16(QByteArray &b, quint16 v)
{
    b.append(reinterpret_cast<const char *>(&v), 2);
}

void put32(QByteArray &b, quint32 v)
{
    b.append(reinterpret_cast<const char *>(&v), 4);
}

QByteArray dirEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    e.append(QByteArray(64 - e.size(), '\0'));
    put16(e, quint16(name.size() * 2 + 2));
    e.append(char(type)).append(char(1));
    put32(e, kFree);
    put32(e, kFree);
    put32(e, child);
    e.append(QByteArray(36, '\0'));
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}

// A compound file of 512-byte sectors: the directory, the allocation table,
// then the stream, which ends the file (its last sector is not padded). The
// mini stream cutoff of 1 keeps every stream in whole sectors.
QByteArray compound(const QByteArray &stream)
{
    const quint32 n = quint32((stream.size() + 511) / 512);
    quint32 fat = 1;
    while (fat * 128 < 1 + fat + n)
        ++fat;
    QByteArray f(kMagic, 8);
    f.append(QByteArray(16, '\0'));
    put16(f, 0x3E);
    put16(f, 3);
    put16(f, 0xFFFE);
    put16(f, 9);
    put16(f, 6);
    f.append(QByteArray(6, '\0'));
    put32(f, 0);
    put32(f, fat);
    put32(f, 0); // directory in sector 0
    put32(f, 0);
    put32(f, 1); // mini stream cutoff
    put32(f, kEndOfChain);
    put32(f, 0);
    put32(f, kEndOfChain);
    put32(f, 0);
    for (quint32 i = 0; i < 109; ++i)
        put32(f, i < fat ? 1 + i : kFree);
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0)
                     + dirEntry(QStringLiteral("Workbook"), 2, kFree, 1 + fat, quint32(stream.size()));
    dir.append(QByteArray(512 - dir.size(), '\0'));
    f += dir;
    QByteArray table;
    put32(table, kEndOfChain);
    for (quint32 i = 0; i < fat; ++i)
        put32(table, kFatSector);
    for (quint32 i = 0; i < n; ++i)
        put32(table, i + 1 < n ? 2 + fat + i : kEndOfChain);
    while (table.size() < qsizetype(fat) * 512)
        put32(table, kFree);
    f += table;
    f += stream;
    return f;
}

void readBook(const QByteArray &file)
{
    // exactly the file's bytes, so that the sanitizer sees a read past them
    std::unique_ptr<char[]> held(new char[size_t(file.size())]);
    std::memcpy(held.get(), file.constData(), size_t(file.size()));
    XlsWorkbook book;
    if (!book.open(QByteArray::fromRawData(held.get(), file.size())).isEmpty())
        return;
    for (int i = 0; i < book.sheetNames().size() && i < 16; ++i) {
        Touch t;
        (void)book.readSheet(i, t);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readBook(bytes.startsWith(QByteArray(kMagic, 8)) ? bytes : compound(bytes));
    return 0;
}
