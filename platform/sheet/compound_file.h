#pragma once
// The compound file container of .xls workbooks: a small file system of
// sectors (allocation table, directory, mini stream) inside one file. Only
// what a reader needs: find a stream in the root storage and read it whole.
// Every chain and count is bounded by the file's size, so a damaged file
// ends in an error, never a loop or a read past the end.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class CompoundFile {
public:
    // `data` must outlive this object. False with error() on a damaged or
    // foreign file.
    bool open(const char *data, size_t size);
    // True when the root storage holds a stream of this name (any case).
    bool hasStream(const QString &name) const { return findStream(name) >= 0; }
    // The stream's bytes (they may point into `data`); false with error()
    // when its chain is broken.
    bool readStream(const QString &name, QByteArray &out);
    QString error() const { return m_error; }

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    int findStream(const QString &name) const;
    bool fail(const char *why);
    bool chain(const std::vector<quint32> &table, quint32 start, size_t limit, std::vector<quint32> &out);
    bool readSectors(quint32 start, quint64 size, QByteArray &out);
    const char *sector(quint32 id) const;

    const char *m_data = nullptr;
    size_t m_size = 0;
    quint32 m_shift = 9;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0; // whole or partial sectors after the header
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
    bool m_miniLoaded = false;
    QString m_error;
};
