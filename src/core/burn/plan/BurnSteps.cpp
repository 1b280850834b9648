// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/BurnSteps.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

namespace vexmire {

namespace {

QString shownPath(const QString &path)
{
    return escapeControls(absoluteFromWorkingFolder(path));
}

// A file the burn deletes is named by its bytes: as text when they are UTF-8, else as the
// messages show it, with the bytes kept beside.
BurnStep deletion(const StaleFile &file)
{
    const QString decoded = QString::fromUtf8(file.nativePath);
    if (decoded.toUtf8() == file.nativePath)
        return { BurnStep::Kind::Delete, QString(), decoded, {} };
    return { BurnStep::Kind::Delete, QString(), displayName(file.nativePath), file.nativePath };
}

} // namespace

QList<BurnStep> stepsOf(const BurnPlan &plan)
{
    QList<BurnStep> steps;
    if (plan.menuKept) {
        steps.append({ BurnStep::Kind::Keep, QString(), plan.menuFile, {} });
    } else {
        if (plan.menuFileExists)
            steps.append({ BurnStep::Kind::Delete, QString(), plan.menuFile, {} });
        steps.append({ BurnStep::Kind::Write, QString(), plan.menuFile, {} });
    }
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles)
            steps.append(deletion(stale));
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.keep)
                steps.append({ BurnStep::Kind::Keep, QString(), copy.target, {} });
            else
                steps.append({ BurnStep::Kind::Copy, copy.source, copy.target, {} });
        }
    }
    return steps;
}

CardChanges changesOf(const BurnPlan &plan)
{
    CardChanges changes;
    changes.menuFile = plan.menuFile;
    changes.menuWritten = !plan.menuKept;
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles)
            changes.deleted.append(deletion(stale));
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.keep)
                changes.kept.append({ BurnStep::Kind::Keep, QString(), copy.target, {} });
            else
                changes.copied.append({ BurnStep::Kind::Copy, copy.source, copy.target, {} });
        }
    }
    return changes;
}

QString stepLine(const BurnStep &step)
{
    switch (step.kind) {
    case BurnStep::Kind::Delete:
        return QStringLiteral("delete\t") + shownPath(step.target);
    case BurnStep::Kind::Copy:
        return QStringLiteral("copy\t") + shownPath(step.source) + u'\t' + shownPath(step.target);
    case BurnStep::Kind::Keep:
        return QStringLiteral("keep\t") + shownPath(step.target);
    case BurnStep::Kind::Write:
        return QStringLiteral("write\t") + shownPath(step.target);
    }
    return QString();
}

} // namespace vexmire
