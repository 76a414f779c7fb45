/*
 * Turns mountinfo text into a list of mounts and answers lookups on it. readCurrent() reads the
 * file, lets parse() and parseLine() build the entries, then adds UUIDs with readDiskUuids() and
 * attachUuids(); without that last step withUuid() finds nothing. Entries keep the order of the
 * text, because the lookups settle stacked mounts by taking the later one.
 */
#include "platform/mount_table.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quelto {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::optional<quint32> parseNumber(QByteArrayView text)
{
    bool ok = false;
    const quint32 value = text.toByteArray().toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

std::optional<MountEntry> parseLine(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    // id parent major:minor root mount-point options [optional fields...] - type source super
    qsizetype separator = -1;
    // Index 6 is the first place after the six fixed fields, and the optional ones may be absent.
    // In "25 1 8:2 / /data rw shared:5 - ext4 /dev/sda2 rw" the separator is at 7, the type at 8
    // and the source at 9.
    for (qsizetype i = 6; i < fields.size(); ++i) {
        if (fields.at(i) == "-") {
            separator = i;
            break;
        }
    }
    // Type and source must follow the separator; the super options are not needed.
    if (separator < 0 || fields.size() < separator + 3) {
        return std::nullopt;
    }
    const auto id = parseNumber(fields.at(0));
    const auto parent = parseNumber(fields.at(1));
    const QList<QByteArray> device = fields.at(2).split(':');
    if (!id || !parent || device.size() != 2) {
        return std::nullopt;
    }
    const auto major = parseNumber(device.at(0));
    const auto minor = parseNumber(device.at(1));
    if (!major || !minor) {
        return std::nullopt;
    }
    MountEntry entry;
    entry.mountId = static_cast<int>(*id);
    entry.parentId = static_cast<int>(*parent);
    entry.major = *major;
    entry.minor = *minor;
    // Unescaped only after the split, since an escaped space would otherwise cut a field in two.
    entry.root = MountTable::unescape(fields.at(3));
    entry.mountPoint = MountTable::unescape(fields.at(4));
    entry.fsType = MountTable::unescape(fields.at(separator + 1));
    entry.source = MountTable::unescape(fields.at(separator + 2));
    if (!entry.mountPoint.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

bool isPathAtOrBelow(const QString& path, const QString& folder)
{
    // The root already ends in a slash, so the test below would look at index 1 of "/home" and
    // find "h".
    if (folder == QLatin1String("/")) {
        return path.startsWith(QLatin1Char('/'));
    }
    // A path that starts with the folder but differs from it is longer, so at() stays in range.
    // "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
    return path == folder ||
           (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

QString MountTable::unescape(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands. "\040" gives 0 +
        // 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            bytes.append(static_cast<char>(((field[i + 1] - '0') << 6) |
                                           ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    // Decoded as a whole, because one character may be spread over several escaped bytes.
    return QFile::decodeName(bytes);
}

MountTable MountTable::parse(QByteArrayView mountinfo)
{
    MountTable table;
    for (const QByteArray& line : mountinfo.toByteArray().split('\n')) {
        // The empty piece after the final line break has too few fields and is dropped here like a
        // malformed line.
        if (auto entry = parseLine(line.trimmed())) {
            table.m_entries.append(std::move(*entry));
        }
    }
    return table;
}

Result<MountTable> MountTable::readCurrent()
{
    QFile file(QString::fromLatin1(kMountInfoPath));
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("mounts"), 1,
                    QStringLiteral("Could not read the mount table: ") + file.errorString());
    }
    MountTable table = parse(file.readAll());
    table.attachUuids(readDiskUuids());
    return table;
}

QList<DiskUuid> MountTable::readDiskUuids(const QString& dir)
{
    QList<DiskUuid> disks;
    const QDir folder(dir);
    // QDir::System is needed to list links whose target is a device node.
    for (const QFileInfo& link :
         folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        DiskUuid disk;
        disk.uuid = link.fileName();
        disk.devicePath = link.canonicalFilePath();
        struct stat st {};
        // stat() follows the link, so st_rdev is the number of the device itself. When it fails,
        // both numbers stay 0 and only the path can match.
        if (::stat(QFile::encodeName(link.filePath()).constData(), &st) == 0 &&
            S_ISBLK(st.st_mode)) {
            disk.major = ::major(st.st_rdev);
            disk.minor = ::minor(st.st_rdev);
        }
        disks.append(disk);
    }
    return disks;
}

void MountTable::attachUuids(const QList<DiskUuid>& disks)
{
    for (MountEntry& entry : m_entries) {
        for (const DiskUuid& disk : disks) {
            // 0:0 stands for an unknown number and must not match. The path test also finds file
            // systems such as btrfs, whose mountinfo number is not that of the block device.
            const bool sameNumber = (disk.major != 0 || disk.minor != 0) &&
                                    disk.major == entry.major && disk.minor == entry.minor;
            const bool sameNode = !disk.devicePath.isEmpty() && disk.devicePath == entry.source;
            if (sameNumber || sameNode) {
                entry.fsUuid = disk.uuid;
                break;
            }
        }
    }
}

std::optional<MountEntry> MountTable::atMountPoint(const QString& path) const
{
    // Later lines are mounted on top of earlier ones at the same place.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->mountPoint == path) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<MountEntry> MountTable::containing(const QString& path) const
{
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : m_entries) {
        // ">=" lets the later of two mounts at the same place win, in line with atMountPoint().
        if (isPathAtOrBelow(path, entry.mountPoint) &&
            (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size())) {
            best = &entry;
        }
    }
    return best != nullptr ? std::optional<MountEntry>(*best) : std::nullopt;
}

QList<MountEntry> MountTable::withUuid(const QString& uuid) const
{
    QList<MountEntry> found;
    // An empty UUID means unknown and would match every mount without one.
    if (uuid.isEmpty()) {
        return found;
    }
    for (const MountEntry& entry : m_entries) {
        if (entry.fsUuid == uuid) {
            found.append(entry);
        }
    }
    return found;
}

}  // namespace quelto
