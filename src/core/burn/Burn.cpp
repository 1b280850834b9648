#include "Burn.h"

#include "BurnChecks.h"
#include "CardCopy.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace vexmire {

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

BurnResult refused(const QString &message)
{
    return { BurnResult::Outcome::Refused, message };
}

// Copies of the sources that the burn's deletions would destroy, outside the destination.
class AsideCopies
{
public:
    Status make(const QStringList &sources)
    {
        if (sources.isEmpty())
            return Status();
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vexmire-burn-XXXXXX"));
        if (!m_folder->isValid())
            return Status::failure(
                couldNot(QStringLiteral("create a folder in"), QDir::tempPath(), m_folder->errorString()));
        CardCopy copier(m_folder->path());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString copy
                = m_folder->path() + QStringLiteral("/%1-").arg(i + 1) + lastPathComponent(sources.at(i));
            if (Status copied = copier.copy(sources.at(i), copy); !copied)
                return copied;
            m_copyOf.insert(sources.at(i), copy);
        }
        return Status();
    }

    QString sourceFor(const QString &source) const { return m_copyOf.value(source, source); }
    bool isEmpty() const { return m_copyOf.isEmpty(); }

    // After an unfinished burn the copies may be the only ones left: they stay.
    QString keep()
    {
        m_folder->setAutoRemove(false);
        return QStringLiteral(" Copies of the files that lay in the emptied folders are kept in \"%1\".")
            .arg(m_folder->path());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, QString> m_copyOf;
};

// Empties or creates one of the four folders; `deletedAny` tells whether a file of it is gone.
Status prepareFolder(const CardFolder &folder, bool &deletedAny)
{
    std::error_code error;
    if (!folder.exists) {
        if (!fs::create_directory(fsPath(folder.path), error) && error)
            return Status::failure(
                couldNot(QStringLiteral("create the folder"), folder.path, systemReason(error.value())));
        return Status();
    }
    for (const StaleFile &stale : folder.staleFiles) {
        if (!fs::remove(fsPath(stale.path), error) && error)
            return Status::failure(
                couldNot(QStringLiteral("delete"), stale.path, systemReason(error.value())));
        deletedAny = true;
    }
    return Status();
}

} // namespace

BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress)
{
    const QString folder = withTrailingSeparator(destination);
    auto planned = planBurn(table, folder, appFolder);
    if (!planned)
        return refused(planned.message());
    BurnPlan &plan = *planned;

    AsideCopies aside;
    if (Status made = aside.make(plan.endangeredSources); !made)
        return refused(made.message());

    CardCopy card(folder);
    const qsizetype total = 1 + BurnPlan::FolderCount + plan.copyCount();
    qsizetype done = 0;
    bool touched = false;
    // The copies aside matter only once a file of the emptied folders is gone.
    bool emptiedAny = false;
    auto stop = [&](BurnResult::Outcome outcome, const QString &message) {
        // What was written so far reaches the drive all the same, so the card can be pulled.
        const Status flushed = card.flush();
        QString text = message;
        if (!flushed)
            text += u' ' + flushed.message();
        if (emptiedAny && !aside.isEmpty())
            text += aside.keep();
        return BurnResult { outcome, text };
    };
    auto failed = [&](const Status &failure) {
        return stop(BurnResult::Outcome::Failed,
            failure.message() + QStringLiteral(" The burn stopped there: \"%1\" is incomplete.").arg(folder));
    };
    auto goOnWith = [&](const QString &what) { return goOn(progress, { what, done, total }); };
    auto cancelled = [&] {
        if (!touched)
            return BurnResult { BurnResult::Outcome::Cancelled,
                QStringLiteral("The burn was cancelled before it wrote anything.") };
        return stop(BurnResult::Outcome::Cancelled,
            QStringLiteral("The burn was cancelled: \"%1\" is incomplete.").arg(folder));
    };

    // The menu file.
    if (!goOnWith(QStringLiteral("Writing \"MENU.VXM\"")))
        return cancelled();
    touched = true;
    if (plan.menuFileExists) {
        std::error_code error;
        if (!fs::remove(fsPath(plan.menuFile), error) && error)
            return failed(Status::failure(
                couldNot(QStringLiteral("delete"), plan.menuFile, systemReason(error.value()))));
    }
    if (Status written = card.write(plan.menuFile, plan.menuBytes); !written)
        return failed(written);
    ++done;

    // The four folders, each prepared and then filled.
    for (const CardFolder &cardFolder : plan.folders) {
        if (!goOnWith(QStringLiteral("Preparing \"%1\"").arg(cardFolder.name)))
            return cancelled();
        if (Status prepared = prepareFolder(cardFolder, emptiedAny); !prepared)
            return failed(prepared);
        ++done;
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (!goOnWith(QStringLiteral("Copying \"%1\"").arg(lastPathComponent(copy.source))))
                return cancelled();
            if (Status copied = card.copy(aside.sourceFor(copy.source), copy.target); !copied)
                return failed(copied);
            ++done;
        }
    }

    goOn(progress, { QStringLiteral("Flushing the files to the drive"), done, total });
    if (Status flushed = card.flush(); !flushed) {
        QString text = flushed.message() + QStringLiteral(" The files may not all have reached the drive.");
        if (!aside.isEmpty())
            text += aside.keep();
        return { BurnResult::Outcome::Failed, text };
    }
    return { BurnResult::Outcome::Complete, QStringLiteral("Burn complete.") };
}

} // namespace vexmire
