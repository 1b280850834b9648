// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/CardNames.h"

#include "core/archive/ArchivePath.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace vexmire {

namespace {

QString canonicalFolder(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

CardSpellings::CardSpellings(const QList<StaleFile> &files)
    : m_files(files)
{
    m_exact.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        m_exact.insert(lastPathComponent(files.at(i).path), i);
}

qsizetype CardSpellings::find(const QString &name)
{
    if (const auto exact = m_exact.constFind(name); exact != m_exact.constEnd())
        return *exact;
    // Most targets are found as written: the other spellings are gathered at the first that
    // is not.
    if (!m_upperGathered)
        gatherUpper();
    const auto upper = m_upper.constFind(name.toUpper());
    return upper == m_upper.constEnd() ? -1 : *upper;
}

void CardSpellings::gatherUpper()
{
    m_upperGathered = true;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        // A name shown with escaped bytes is not the name itself.
        if (QFile::encodeName(m_files.at(i).path) == m_files.at(i).nativePath) {
            if (const QString upper = lastPathComponent(m_files.at(i).path).toUpper();
                !m_upper.contains(upper))
                m_upper.insert(upper, i);
        }
    }
}

SourcesOnCard::SourcesOnCard(const BurnPlan &plan)
    : m_byName(BurnPlan::FolderCount + 1)
    , m_byUpperName(BurnPlan::FolderCount + 1)
    , m_listedNames(BurnPlan::FolderCount + 1)
{
    constexpr int Root = BurnPlan::FolderCount;
    auto note
        = [this](int slot, const QString &path, const QByteArray &native, const FileIdentity &identity) {
              if (identity.isKnown())
                  m_byIdentity.insert({ identity.device, identity.inode }, path);
              const QString name = lastPathComponent(path);
              m_listedNames[slot].insert(name);
              if (QFile::encodeName(path) != native)
                  return; // a name shown with escaped bytes is no source's name
              m_byName[slot].insert(name, path);
              if (const QString upper = name.toUpper(); !m_byUpperName[slot].contains(upper))
                  m_byUpperName[slot].insert(upper, path);
          };
    auto addFolder = [this](int slot, const QString &path) {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            m_devices.insert(quint64(info.st_dev));
        if (const QString canonical = canonicalFolder(path); !canonical.isEmpty())
            m_folders.append({ slot, canonical });
    };
    if (plan.menuFileExists) {
        addFolder(Root, plan.destination);
        // The destination's other entries are not in the plan: a "menu.vxm" beside the
        // "MENU.VXM" of a folder that tells letter case apart is a file of its own.
        m_listedNames[Root] = namesIn(plan.destination);
        note(Root, plan.menuFile, QFile::encodeName(plan.menuFile), plan.oldMenuFile);
    }
    for (int f = 0; f < BurnPlan::FolderCount; ++f) {
        const CardFolder &folder = plan.folders.at(f);
        if (!folder.exists)
            continue;
        addFolder(f, folder.path);
        for (const StaleFile &stale : folder.staleFiles) {
            // A link is no card file of its own: a source through it is found by what it leads to.
            if (stale.isLink)
                m_listedNames[f].insert(lastPathComponent(stale.path));
            else
                note(f, stale.path, stale.nativePath, stale.identity);
        }
        for (const CardEntry &other : folder.otherEntries)
            m_listedNames[f].insert(lastPathComponent(other.path));
    }
}

QString SourcesOnCard::cardFileOf(const CardFileCopy &copy)
{
    if (m_folders.isEmpty())
        return QString();
    if (copy.identity.isKnown()) {
        if (const auto found = m_byIdentity.constFind({ copy.identity.device, copy.identity.inode });
            found != m_byIdentity.constEnd())
            return *found;
        // A file on another drive is none of the card's.
        if (!m_devices.contains(copy.identity.device))
            return QString();
    }
    // A plain file is looked at by the checks; a member of an archive is not.
    if (copy.sourceChecked.isKnown())
        return byPath(copy.source);
    if (const auto inside = splitArchivePath(copy.source))
        return byPath(inside->archive);
    return QString();
}

QString SourcesOnCard::byPath(const QString &path)
{
    const qsizetype length = folderLength(path);
    if (length == 0)
        return QString();
    const int slot = folderOf(path.left(length));
    if (slot < 0)
        return QString();
    const QString name = path.mid(length);
    // A name the folder lists is that entry, whatever other spellings it lists. Hidden
    // names are not among the plan's, and none is a card file but the burn's own leftovers.
    if (m_listedNames.at(slot).contains(name) || name.startsWith(u'.'))
        return m_byName.at(slot).value(name);
    // The source exists (the checks looked at it) under a spelling the folder does not
    // list: the folder found it ignoring letter case.
    return m_byUpperName.at(slot).value(name.toUpper());
}

int SourcesOnCard::folderOf(const QString &parent)
{
    if (const auto known = m_folderOfParent.constFind(parent); known != m_folderOfParent.constEnd())
        return *known;
    int slot = -1;
    const QString canonical = canonicalFolder(parent);
    if (!canonical.isEmpty()) {
        for (const Folder &folder : std::as_const(m_folders)) {
            if (canonical == folder.canonical) {
                slot = folder.slot;
                break;
            }
        }
        for (qsizetype i = 0; slot < 0 && i < m_folders.size(); ++i) {
            if (canonical.compare(m_folders.at(i).canonical, Qt::CaseInsensitive) == 0
                && resolvesTo(canonical, m_folders.at(i).canonical))
                slot = m_folders.at(i).slot;
        }
    }
    m_folderOfParent.insert(parent, slot);
    return slot;
}

// Whether an existing folder's canonical path, equal to the folder's ignoring letter case,
// reaches that very folder. Both spellings of a component exist; where its parent lists
// only one of them, it found the other ignoring case. Where it lists both, they are two.
bool SourcesOnCard::resolvesTo(const QString &canonical, const QString &folder)
{
    const QStringList asked = canonical.split(u'/');
    const QStringList known = folder.split(u'/');
    if (asked.size() != known.size())
        return false;
    QString parent;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (asked.at(i) != known.at(i)) {
            const QSet<QString> &names = namesIn(parent.isEmpty() ? QStringLiteral("/") : parent);
            if (names.contains(asked.at(i)) && names.contains(known.at(i)))
                return false;
        }
        parent += (i == 0 ? QString() : QStringLiteral("/")) + known.at(i);
    }
    return true;
}

const QSet<QString> &SourcesOnCard::namesIn(const QString &folder)
{
    if (const auto known = m_listings.constFind(folder); known != m_listings.constEnd())
        return *known;
    QSet<QString> names;
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(dir))
            names.insert(QFile::decodeName(entry->d_name));
        ::closedir(dir);
    }
    return *m_listings.insert(folder, names);
}

} // namespace vexmire
