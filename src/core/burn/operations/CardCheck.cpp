// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/CardCheck.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/plan/BurnPlan.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/FileMessages.h"

#include <QSet>

namespace vexmire {

QString CardDifference::kindWord() const
{
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("missing");
    case Kind::Differs:
        return QStringLiteral("differs");
    case Kind::Extra:
        break;
    }
    return QStringLiteral("extra");
}

QString CardDifference::line() const
{
    return kindWord() + u'\t' + escapeControls(path);
}

QStringList CardCheck::lines() const
{
    QStringList all;
    all.reserve(differences.size());
    for (const CardDifference &difference : differences)
        all.append(difference.line());
    return all;
}

Expected<CardCheck> checkCard(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress)
{
    // Read first: the sources a stopped burn moved aside are missing from where the
    // definition names them, and the failure then says where they are.
    const QString leftAside = leftAsideReport(destination);
    auto planned = planCardLayout(table, destination, appFolder, CardAccess::ReadOnly);
    if (!planned) {
        if (leftAside.isEmpty())
            return planned.status();
        return Status::failure(planned.message() + u' ' + leftAside);
    }
    const BurnPlan &layout = *planned;

    // The names the card holds now, with their letter case: a file kept or written over is
    // no longer among the files the update's plan deletes.
    QSet<QString> onCard;
    for (const CardFolder &folder : layout.folders) {
        for (const StaleFile &file : folder.staleFiles)
            onCard.insert(file.path);
    }
    const bool menuOnCard = layout.menuFileExists;

    CardCheck check;
    check.leftAside = leftAside;
    // Every file read back: the card's record is never taken for what the card holds.
    const auto compared = planUpdate(layout, {}, progress);
    if (!compared)
        return compared.status();
    if (compared->cancelled) {
        check.cancelled = true;
        return check;
    }

    const BurnPlan &plan = compared->plan;
    for (const BurnStep &step : stepsOf(plan)) {
        switch (step.kind) {
        case BurnStep::Kind::Keep:
            break;
        case BurnStep::Kind::Delete:
            // The menu file is deleted only to be written anew: that is the Write step. The
            // user's hidden files are never among the deletions; the burn's own ".BIN" and
            // ".TXT" of an empty ROM name are, and are extra like any file it would delete.
            if (step.target != plan.menuFile)
                check.differences.append({ CardDifference::Kind::Extra, step.target, step.targetBytes });
            break;
        case BurnStep::Kind::Write:
            check.differences.append(
                { menuOnCard ? CardDifference::Kind::Differs : CardDifference::Kind::Missing, step.target, {} });
            break;
        case BurnStep::Kind::Copy:
            check.differences.append({ onCard.contains(step.target) ? CardDifference::Kind::Differs
                                                                    : CardDifference::Kind::Missing,
                step.target, {} });
            break;
        }
    }
    return check;
}

} // namespace vexmire
