#include "gui/app/Main.h"
#include "gui/app/frmMain.h"

#include "core/app/ProcessSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vexmire::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexmire Commander"));
    QApplication::setApplicationVersion(QStringLiteral(VEXMIRE_VERSION));
    const auto frame
        = vexmire::gui::Main(QApplication::arguments().mid(1).join(u' '), QApplication::applicationDirPath());
    return QApplication::exec();
}
