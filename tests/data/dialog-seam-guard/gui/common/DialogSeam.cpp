// SPDX-License-Identifier: GPL-3.0-or-later
// The one place allowed to use the dialogs: the guard passes over it.
QString ask(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent);
}
