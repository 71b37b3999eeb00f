/*
 * Finds a named stream in the root storage of a compound file held in memory and returns its
 * bytes. open() must succeed first: it checks the header, then builds the allocation table,
 * through which the directory and the mini allocation table are read. readStream() looks the name
 * up and follows the stream's chain, through full sectors or, for a small stream, through 64-byte
 * pieces of the mini stream.
 */
#include "platform/sheet/compound_file.h"

#include <cstring>

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeader = 512;
constexpr quint32 kMiniSector = 64;

quint16 u16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 u32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v; // the format and every machine we build for are little-endian
}

} // namespace

bool CompoundFile::fail(const char *why)
{
    m_error = QString::fromLatin1(why);
    return false;
}

// The header fills one whole sector, so sector 0 starts at byte 512 or 4096 depending on the
// sector size. The id must already be known to be below m_sectorCount, and the sector may still be
// cut short by the end of the file.
const char *CompoundFile::sector(quint32 id) const
{
    return m_data + (size_t(id) + 1) * m_sectorSize;
}

bool CompoundFile::open(const char *data, size_t size)
{
    m_data = data;
    m_size = size;
    if (size < kHeader || std::memcmp(data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return fail("not a compound file");
    const quint16 shift = u16(data + 0x1E);
    if (shift != 9 && shift != 12)
        return fail("bad sector size");
    m_shift = shift;
    m_sectorSize = 1u << shift;
    const quint16 miniShift = u16(data + 0x20);
    if (miniShift != 6)
        return fail("bad mini sector size");
    // A last sector cut short by the writer still counts; its missing tail
    // reads as zeros.
    if (size <= m_sectorSize)
        return fail("no sectors");
    // Rounds up, so that a partial last sector is counted: 1300 bytes with 512-byte sectors give
    // 1299 / 512 = 2, one whole sector and one of 276 bytes.
    m_sectorCount = quint32((size - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
    m_miniCutoff = u32(data + 0x38);
    if (m_miniCutoff == 0 || m_miniCutoff > (1u << 20))
        m_miniCutoff = 4096;

    // Allocation table sectors: 109 in the header, more in a chain of
    // further sectors, each ending with the next one's number.
    const quint32 fatCount = u32(data + 0x2C);
    // Checked before anything is allocated, since the count sizes both the list and the table.
    if (fatCount > m_sectorCount)
        return fail("allocation table larger than the file");
    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(data + 0x4C + 4 * i));
    const quint32 perDifat = m_sectorSize / 4 - 1;
    quint32 difat = u32(data + 0x44);
    for (quint32 steps = 0; fatSectors.size() < fatCount; ++steps) {
        if (difat >= m_sectorCount || steps > m_sectorCount)
            return fail("broken allocation table list");
        const char *p = sector(difat);
        const size_t avail = std::min<size_t>(m_sectorSize, m_size - size_t(p - m_data));
        // Zeros in place of a missing tail would pass for sector number 0 and a link to sector 0,
        // so a cut sector is refused here.
        if (avail < m_sectorSize)
            return fail("allocation table list cut short");
        for (quint32 i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(p + 4 * i));
        difat = u32(p + 4 * perDifat);
    }
    const quint32 perSector = m_sectorSize / 4;
    // Table sector i describes the sectors from i * perSector on: with 512-byte sectors the second
    // covers 128 to 255. Entries that a cut sector lacks stay kFree, and a chain that reaches one
    // fails.
    m_fat.assign(size_t(fatCount) * perSector, kFree);
    for (size_t i = 0; i < fatSectors.size(); ++i) {
        const quint32 s = fatSectors[i];
        if (s >= m_sectorCount)
            return fail("allocation table sector outside the file");
        const char *p = sector(s);
        const size_t avail = std::min<size_t>(m_sectorSize, m_size - size_t(p - m_data));
        std::memcpy(m_fat.data() + i * perSector, p, avail & ~size_t(3));
    }

    // Directory: 128-byte entries.
    QByteArray dir;
    if (!readSectors(u32(data + 0x30), 0, dir))
        return false;
    const int entryCount = int(dir.size() / 128);
    m_entries.reserve(size_t(entryCount));
    for (int i = 0; i < entryCount; ++i) {
        const char *e = dir.constData() + 128 * i;
        Entry entry;
        const int nameBytes = std::min<int>(u16(e + 64), 64);
        // The stored length is in bytes and includes the closing null: 18 bytes are 9 units, a
        // name of 8 characters. A length of 0 would give -1, hence the floor.
        const int chars = std::max(0, nameBytes / 2 - 1);
        entry.name = QString(reinterpret_cast<const QChar *>(e), chars); // UTF-16LE
        entry.type = quint8(e[66]);
        entry.left = u32(e + 68);
        entry.right = u32(e + 72);
        entry.child = u32(e + 76);
        entry.start = u32(e + 116);
        entry.size = u32(e + 120);
        if (m_shift == 12)
            entry.size |= quint64(u32(e + 124)) << 32;
        m_entries.push_back(entry);
    }
    // Entry 0 must be the root storage: findStream() starts from its child, and readStream() finds
    // the mini stream through its start and size.
    if (m_entries.empty() || m_entries[0].type != 5)
        return fail("no root entry");

    const quint32 miniFatStart = u32(data + 0x3C);
    if (miniFatStart != kEndOfChain && miniFatStart != kFree) {
        QByteArray mini;
        if (!readSectors(miniFatStart, 0, mini))
            return false;
        m_miniFat.resize(size_t(mini.size()) / 4);
        std::memcpy(m_miniFat.data(), mini.constData(), m_miniFat.size() * 4);
    }
    return true;
}

// Lists the sector numbers of a chain in order, start included. Each one is below both the table's
// size and limit, so callers index with it unchecked. A start of kEndOfChain succeeds with an
// empty list.
bool CompoundFile::chain(const std::vector<quint32> &table, quint32 start, size_t limit, std::vector<quint32> &out)
{
    out.clear();
    // A chain longer than the table has entries must run in a circle.
    for (quint32 s = start; s != kEndOfChain;) {
        if (s >= table.size() || s >= limit || out.size() >= table.size())
            return fail("broken sector chain");
        out.push_back(s);
        s = table[s];
    }
    return true;
}

// The whole chain from `start`, cut to `size` when that is not 0.
bool CompoundFile::readSectors(quint32 start, quint64 size, QByteArray &out)
{
    std::vector<quint32> ids;
    if (!chain(m_fat, start, m_sectorCount, ids))
        return false;
    const quint64 capacity = quint64(ids.size()) * m_sectorSize;
    if (size == 0)
        size = capacity;
    if (size > capacity)
        return fail("stream longer than its sectors");
    if (ids.empty()) {
        out.clear();
        return true;
    }
    // Writers mostly store a stream in one run of sectors: then it is read
    // where it lies.
    bool run = true;
    for (size_t i = 1; i < ids.size() && run; ++i)
        run = ids[i] == ids[0] + i;
    // Only a run that lies wholly inside the file qualifies. out then points into the caller's
    // buffer and is valid no longer than it. A run that reaches into a cut last sector takes the
    // copy below, which fills in zeros.
    if (run && (size_t(ids[0]) + 1) * m_sectorSize + size <= m_size) {
        out = QByteArray::fromRawData(sector(ids[0]), qsizetype(size));
        return true;
    }
    out = QByteArray(qsizetype(size), Qt::Uninitialized);
    char *dst = out.data();
    quint64 left = size;
    for (quint32 id : ids) {
        if (left == 0)
            break;
        const char *p = sector(id);
        const size_t n = size_t(std::min<quint64>(left, m_sectorSize));
        const size_t avail = std::min(n, m_size - size_t(p - m_data));
        std::memcpy(dst, p, avail);
        std::memset(dst + avail, 0, n - avail);
        dst += n;
        left -= n;
    }
    return true;
}

int CompoundFile::findStream(const QString &name) const
{
    // The root storage's children form a tree through left and right;
    // names below other storages (embedded objects) do not count.
    std::vector<quint32> todo {m_entries.empty() ? kNoEntry : m_entries[0].child};
    // Counts the entries looked at, so that links running in a circle end the search instead of
    // repeating forever.
    size_t visited = 0;
    while (!todo.empty() && visited <= m_entries.size()) {
        const quint32 i = todo.back();
        todo.pop_back();
        if (i == kNoEntry || i >= m_entries.size())
            continue;
        ++visited;
        const Entry &e = m_entries[i];
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
        todo.push_back(e.left);
        todo.push_back(e.right);
    }
    return -1;
}

bool CompoundFile::readStream(const QString &name, QByteArray &out)
{
    const int index = findStream(name);
    if (index < 0)
        return fail("stream not found");
    const Entry &e = m_entries[size_t(index)];
    if (e.size > m_size)
        return fail("stream larger than the file");
    // Answered here because readSectors() would take a size of 0 as a request for the whole chain.
    if (e.size == 0) {
        out.clear();
        return true;
    }
    if (e.size >= m_miniCutoff)
        return readSectors(e.start, e.size, out);

    // The mini stream lies in ordinary sectors owned by the root entry. It is read on first need
    // and kept for later calls.
    if (!m_miniLoaded) {
        const Entry &root = m_entries[0];
        if (root.size > m_size || !readSectors(root.start, root.size, m_miniStream))
            return fail("broken mini stream");
        m_miniLoaded = true;
    }
    std::vector<quint32> ids;
    // The limit counts whole 64-byte pieces only, so the copy below cannot run past m_miniStream.
    // A 100-byte stream needs two pieces: 64 bytes from the first and 36 from the second.
    if (!chain(m_miniFat, e.start, size_t(m_miniStream.size()) / kMiniSector, ids))
        return false;
    if (quint64(ids.size()) * kMiniSector < e.size)
        return fail("stream longer than its sectors");
    out = QByteArray(qsizetype(e.size), Qt::Uninitialized);
    quint64 done = 0;
    for (quint32 id : ids) {
        if (done >= e.size)
            break;
        const size_t n = size_t(std::min<quint64>(e.size - done, kMiniSector));
        std::memcpy(out.data() + done, m_miniStream.constData() + size_t(id) * kMiniSector, n);
        done += n;
    }
    return true;
}
