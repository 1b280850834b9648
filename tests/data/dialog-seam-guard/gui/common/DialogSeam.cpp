// The one place allowed to use the dialogs: the guard passes over it.
QString ask(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent);
}
