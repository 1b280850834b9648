// SPDX-License-Identifier: GPL-3.0-or-later
// A file that the dialog-seam guard must refuse.
void warnDirectly(QWidget *parent)
{
    QMessageBox::warning(parent, QString(), QString());
}
