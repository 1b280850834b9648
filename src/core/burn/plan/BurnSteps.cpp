// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/BurnSteps.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <utility>

namespace vexmire {

namespace {

// Names read from the card come with their control characters escaped already; the rest
// goes through the same escaping, so that a line stays one line.
QString shownPath(const QString &path)
{
    // Escaping comes last, on the whole absolute path, so a TAB in a name reads as \x09 and can't
    // be taken for the TAB between two fields.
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

// Each folder's deletions, then its copies and kept files in the plan's order: the steps
// after the menu file's, and all the changes a burn or an update counts.
QList<BurnStep> folderSteps(const BurnPlan &plan)
{
    QList<BurnStep> steps;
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

} // namespace

QString BurnStep::kindWord() const
{
    switch (kind) {
    case Kind::Delete:
        return QStringLiteral("delete");
    case Kind::Copy:
        return QStringLiteral("copy");
    case Kind::Keep:
        return QStringLiteral("keep");
    case Kind::Write:
        return QStringLiteral("write");
    }
    return QString();
}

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
    return steps + folderSteps(plan);
}

CardChanges changesOf(const BurnPlan &plan)
{
    CardChanges changes;
    changes.menuFile = plan.menuFile;
    changes.menuWritten = !plan.menuKept;
    for (BurnStep &step : folderSteps(plan)) {
        switch (step.kind) {
        case BurnStep::Kind::Delete:
            changes.deleted.append(std::move(step));
            break;
        case BurnStep::Kind::Copy:
            changes.copied.append(std::move(step));
            break;
        case BurnStep::Kind::Keep:
            changes.kept.append(std::move(step));
            break;
        case BurnStep::Kind::Write: // only the menu file is written
            break;
        }
    }
    return changes;
}

QString stepLine(const BurnStep &step)
{
    QString line = step.kindWord() + u'\t';
    if (step.kind == BurnStep::Kind::Copy)
        line += shownPath(step.source) + u'\t';
    return line + shownPath(step.target);
}

} // namespace vexmire
